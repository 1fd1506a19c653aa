#include "settings/SideFiles.h"
#include "platform/DamagedFiles.h"

#include "RUV/RuvPaths.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSideFiles, "wendlarix.options")

QString GDefaultFilesDir;

}  // namespace

QString DefaultFilesDir()
{
    return GDefaultFilesDir.isEmpty() ? GetExePath() + QStringLiteral("default/") : GDefaultFilesDir;
}

void SetDefaultFilesDir(const QString& Dir)
{
    GDefaultFilesDir = Dir.isEmpty() || Dir.endsWith(u'/') ? Dir : Dir + u'/';
}

bool TSideFiles::Load(const QString& Dir, const QString& Name, const QString& DefaultName, const TStreamAction& Load)
{
    FNotLoaded.remove(Name);
    QString Path = Dir + Name;
    const bool Own = QFileInfo::exists(Path);
    if (!Own) {
        if (DefaultName.isEmpty())
            return false;
        Path = DefaultFilesDir() + DefaultName;
        if (!QFileInfo(Path).isFile())
            return false;
    }
    try {
        TMemoryStream Bytes;
        Bytes.LoadFromFile(Path);
        Bytes.SetPosition(0);
        Load(&Bytes);
        // The ini side files are text: one cut short or holding other bytes is kept aside
        // before the next save over it. The check looks at the very bytes that were read.
        if (Own && Name.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
            CheckTextBytes(Path, Bytes.Bytes());
        return true;
    } catch (const Exception& E) {
        qCWarning(lcSideFiles).noquote() << "cannot read" << Path << ":" << E.Message();
    } catch (const std::exception& E) {
        qCWarning(lcSideFiles).noquote() << "cannot read" << Path << ":" << E.what();
    }
    // A damaged shipped default is no reason to keep the user's folder free of the file.
    if (Own)
        FNotLoaded.insert(Name);
    return false;
}

void TSideFiles::Save(const QString& Dir, const QString& Name, const TFileAction& Save) const
{
    if (FNotLoaded.contains(Name)) {
        qCWarning(lcSideFiles).noquote() << "not saved, it did not load:" << Dir + Name;
        return;
    }
    // The savers of the lists keep a damaged file aside before they replace it.
    Save(Dir + Name);
}

void TAllSteps::Run(const std::function<void()>& Step)
{
    try {
        Step();
    } catch (...) {
        if (!FFirst)
            FFirst = std::current_exception();
    }
}

void TAllSteps::Rethrow()
{
    if (FFirst)
        std::rethrow_exception(std::exchange(FFirst, nullptr));
}
