#include "themes/ThemePackages.h"

#include "themes/STCabinet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

bool MoveToDesktopTrash(const QString& Path)
{
    return QFile::moveToTrash(Path) || !QFileInfo::exists(Path);
}

bool SaveThemePackage(const QString& ThemeFolder, const QString& PackageFile, const TMoveToTrash& Trash)
{
    if (QFileInfo::exists(PackageFile)) {
        Trash(PackageFile);
        if (QFileInfo::exists(PackageFile))
            return false;
    }
    TSTCabWriter Writer;
    Writer.CompressionType = cctMsZip;
    Writer.Open(PackageFile);
    Writer.AddFiles(QDir(ThemeFolder).absolutePath() + QStringLiteral("/*.*"), QString(), true);
    Writer.Close(true);
    return true;
}

bool LoadThemePackage(const QString& PackageFile, const QString& ThemeFolder, const TMoveToTrash& Trash)
{
    const QString Theme = QDir::cleanPath(QDir(ThemeFolder).absolutePath());
    const QFileInfo ThemeInfo(Theme);
    QDir().mkpath(ThemeInfo.absolutePath());
    QTemporaryDir Fresh(Theme + QStringLiteral(".new-XXXXXX"));
    if (!Fresh.isValid())
        return false;
    TSTCabReader Reader;
    Reader.MaxTotalSize = ThemePackageMaxSize;
    Reader.Extract(PackageFile, Fresh.path(), false);  // raises: Fresh is removed, the theme untouched

    if (QFileInfo::exists(Theme)) {
        Trash(Theme);
        if (QFileInfo::exists(Theme))
            return false;
    }
    if (!QDir().rename(Fresh.path(), Theme))
        return false;
    Fresh.setAutoRemove(false);
    QFile::setPermissions(Theme, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}
