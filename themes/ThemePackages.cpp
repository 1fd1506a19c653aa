/*
 * Packs a theme folder into a cabinet file and puts an unpacked cabinet in the place of a theme
 * folder. Both directions send whatever already stands at the destination to the trash through
 * TrashOrRaise, which turns a failed trashing into an Exception. Saving trashes before it writes,
 * while loading extracts first and trashes only once a complete replacement is at hand.
 */
#include "themes/ThemePackages.h"

#include "RUV/RuvTrash.h"
#include "platform/SysUtils.h"
#include "themes/STCabinet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

bool MoveToDesktopTrash(const QString& Path, QString& Error)
{
    return MoveToTrashW(Path, Error);
}

namespace {

// Path goes to the trash, or Exception with What and the reason; a path that stays where it
// was after a trash that claimed success counts as a failure.
void TrashOrRaise(const QString& Path, const TMoveToTrash& Trash, const QString& What)
{
    QString Error;
    // exists() follows links and reports false for a dangling one, so isSymLink() is asked as
    // well.
    if (!Trash(Path, Error) || QFileInfo::exists(Path) || QFileInfo(Path).isSymLink())
        throw Exception(What + (Error.isEmpty() ? QString() : u'\n' + Error));
}

} // namespace

bool SaveThemePackage(const QString& ThemeFolder, const QString& PackageFile, const TMoveToTrash& Trash)
{
    if (QFileInfo::exists(PackageFile))
        TrashOrRaise(PackageFile, Trash,
                     QStringLiteral("次のファイルをごみ箱に移せないため、テーマを保存しませんでした。\n%1").arg(QDir::toNativeSeparators(PackageFile)));
    TSTCabWriter Writer;
    Writer.CompressionType = cctMsZip;
    Writer.Open(PackageFile);
    Writer.AddFiles(QDir(ThemeFolder).absolutePath() + QStringLiteral("/*.*"), QString(), true);
    Writer.Close(true);
    return true;
}

bool LoadThemePackage(const QString& PackageFile, const QString& ThemeFolder, const TMoveToTrash& Trash)
{
    // The clean path has no trailing slash, so the suffix below names a sibling of the theme
    // folder and not a child of it.
    const QString Theme = QDir::cleanPath(QDir(ThemeFolder).absolutePath());
    const QFileInfo ThemeInfo(Theme);
    // QTemporaryDir does not create missing parent folders.
    QDir().mkpath(ThemeInfo.absolutePath());
    QTemporaryDir Fresh(Theme + QStringLiteral(".new-XXXXXX"));
    if (!Fresh.isValid())
        return false;
    TSTCabReader Reader;
    Reader.MaxTotalSize = ThemePackageMaxSize;
    Reader.Extract(PackageFile, Fresh.path(), false);  // raises: Fresh is removed, the theme untouched

    if (QFileInfo::exists(Theme))
        TrashOrRaise(Theme, Trash,
                     QStringLiteral("テーマフォルダをごみ箱に移せないため、テーマを読み込みませんでした。現在のテーマはそのまま残っています。\n%1")
                         .arg(QDir::toNativeSeparators(Theme)));
    if (!QDir().rename(Fresh.path(), Theme))
        return false;
    // The folder now lives under the theme's name, so the temporary object must no longer try to
    // delete it.
    Fresh.setAutoRemove(false);
    QFile::setPermissions(Theme, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}
