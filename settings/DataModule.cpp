/*
 * Finds or creates the folder for the user's data and derives the other paths from it.
 * DataModuleCreate passes ChooseDataPath the two candidate folders and a callback that shows the
 * dialog, then hands the result to SetDataPath. Until that has run the paths are empty, so it must
 * come before any use of them. FInstance gives the rest of the program access to the module.
 */
#include "settings/DataModule.h"

#include "RUV/RuvFileUtils.h"
#include "RUV/RuvPaths.h"
#include "RUV/RuvSysInfo.h"
#include "settings/SelectDataPathForm.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

QString WithSlash(const QString& P)
{
    return P.endsWith(u'/') ? P : P + u'/';
}

}  // namespace

void TDataPaths::SetDataPath(const QString& Data)
{
    // Set first, because the other five are built on it.
    DataPath = WithSlash(Data);
    AuctionPath = DataPath + QStringLiteral("auction/");
    ScriptsPath = DataPath + QStringLiteral("scripts/");
    CssPath = DataPath + QStringLiteral("css/");
    ThemePath = DataPath + QStringLiteral("theme/");
    ThemeArchivePath = DataPath + QStringLiteral("theme.archive/");
}

bool IsSafeUserName(const QString& Name)
{
    // The test for ".." also refuses a name like "a..b". A NUL would cut the path short in the
    // system calls.
    return !Name.isEmpty() && !Name.contains(u'/') && !Name.contains(QStringLiteral("..")) && !Name.contains(u'\0');
}

bool IsOwnedPrivateFolder(const QString& Path)
{
    // The folder itself, not what a link in its place points at: a link can be re-pointed by
    // whoever may write the folder it sits in.
    QString Clean = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    struct stat St{};
    // cleanPath has removed a trailing slash, with which lstat would follow a link.
    if (::lstat(QFile::encodeName(Clean).constData(), &St) != 0 || !S_ISDIR(St.st_mode))
        return false;
    // Mode 0755 passes, 0775 does not.
    if (St.st_uid != ::getuid() || (St.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    // Its parent decides who may rename it or put another folder in its place: the user or the
    // system only, and nobody else may write there.
    const QString Parent = QFileInfo(Clean).path();
    struct stat Up{};
    if (Parent == Clean || ::stat(QFile::encodeName(Parent).constData(), &Up) != 0 || !S_ISDIR(Up.st_mode))
        return false;
    return (Up.st_uid == ::getuid() || Up.st_uid == 0) && (Up.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString ExeUserPath(const QString& ExeUserBase, const QString& UserName)
{
    return IsSafeUserName(UserName) ? WithSlash(ExeUserBase) + UserName + u'/' : QString();
}

QString ChooseDataPath(const QString& AppDataPath, const QString& ExeUserBase, const QString& UserName,
                       const TSelectDataPathFunc& Select)
{
    if (QFileInfo(AppDataPath).isDir())
        return AppDataPath;
    const QString U = ExeUserPath(ExeUserBase, UserName);
    if (!U.isEmpty() && IsOwnedPrivateFolder(U))
        return U;
    QString Error;
    // Ends with a usable folder or a cancel; Error carries the reason of the last refusal into the
    // next dialog.
    for (;;) {
        QString Path;
        if (!Select(AppDataPath, U, Error, Path))
            return QString();
        if (QFileInfo(Path).isDir() && !IsOwnedPrivateFolder(Path)) {
            Error = QStringLiteral("%1 は他のユーザーも書き込めるか、他のユーザーのフォルダなので使えません").arg(Path);
            continue;
        }
        // Taken before the folder is made, since it decides below whether to set the mode and
        // whether to remove the folder again.
        const bool Existed = QFileInfo(Path).isDir();
        if (!ForceDirectoriesW(Path) || !QFileInfo(Path).isDir()) {
            Error = QStringLiteral("フォルダ %1 を作成できません").arg(Path);
            continue;
        }
        // A new folder is the user's alone, so it passes the check of the next start.
        if (!Existed)
            ::chmod(QFile::encodeName(Path).constData(), 0700);
        // AppDataPath is exempt. A new portable folder can still fail because of its parent, and
        // rmdir then takes away just the last folder, not the parents made with it.
        if (Path != AppDataPath && !IsOwnedPrivateFolder(Path)) {
            if (!Existed)
                QDir().rmdir(Path);
            Error = QStringLiteral("%1 は他のユーザーも書き込めるか、他のユーザーのフォルダなので使えません").arg(Path);
            continue;
        }
        return WithSlash(Path);
    }
}

bool SelectDataPath(TformSelectDataPath* Form, const QString& AppDataPath, const QString& ExeUserPath, QString& Path)
{
    Form->labelDataPath->setText(AppDataPath);
    Form->labelExePath->setText(ExeUserPath);
    // Without a portable folder only the user's data folder is left to choose.
    if (ExeUserPath.isEmpty()) {
        Form->checkExePath->setEnabled(false);
        Form->checkDataPath->setChecked(true);
    }
    if (Form->exec() != QDialog::Accepted)
        return false;
    Path = Form->checkExePath->isChecked() ? Form->labelExePath->text() : AppDataPath;
    return true;
}

TDataModule1* TDataModule1::FInstance = nullptr;

TDataModule1::TDataModule1(QObject* Parent) : QObject(Parent)
{
    FInstance = this;
}

TDataModule1::~TDataModule1()
{
    // A newer module may have taken the place already; it then stays registered.
    if (FInstance == this)
        FInstance = nullptr;
}

void TDataModule1::DataModuleCreate(const QString& ProgPath)
{
    const QString A = MakeUserDataPath(QStringLiteral("Quendrel"), QStringLiteral("Wendlarix"));
    const QString Prog = ProgPath.isEmpty() ? GetExePath() : WithSlash(ProgPath);
    const QString Data = ChooseDataPath(
        A, Prog + QStringLiteral("user/"), GetUserNameStr(),
        [](const QString& AppData, const QString& ExeUser, const QString& Error, QString& Path) {
            auto Form = std::make_unique<TformSelectDataPath>();
            Form->SetError(Error);
            return SelectDataPath(Form.get(), AppData, ExeUser, Path);
        });
    // SetDataPath would turn an empty text into "/", so the program ends first.
    if (Data.isEmpty())
        std::exit(100);
    SetDataPath(Data);
}
