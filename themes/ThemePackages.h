#pragma once
// Theme packages: a theme folder packed into one cabinet file, and a package put in the place of
// the theme folder. Trashing goes through a function the caller may replace (the desktop's trash
// by default).

#include <QString>

#include <functional>

// Texts of the two package commands of the main window.
inline const QString SThemeSaveCommand = QStringLiteral("テーマを保存する(&S)...");
inline const QString SThemeLoadCommand = QStringLiteral("テーマの読み込み(&L)...");
inline const QString SThemeLoadTitle = QStringLiteral("テーマの読み込み");
// "CAB ファイル(*.cab)|*.cab" of the system, as a Qt file dialog filter; default extension "cab".
inline const QString SThemePackageFilter = QStringLiteral("CAB ファイル(*.cab)");

// Moves a file or folder to the trash; true when it is gone from its place, else false with
// Error saying why.
using TMoveToTrash = std::function<bool(const QString& Path, QString& Error)>;
// The desktop's trash of the file system that holds Path (RUV/RuvTrash.h).
bool MoveToDesktopTrash(const QString& Path, QString& Error);

// Packs every regular file of ThemeFolder (its subfolders too; links, pipes and devices are
// passed over) with MSZIP into PackageFile. An existing package of that name goes to the trash
// first; when that fails nothing is written and Exception names the package and the reason.
// Cabinet errors raise ESTCabinet.
bool SaveThemePackage(const QString& ThemeFolder, const QString& PackageFile,
                      const TMoveToTrash& Trash = MoveToDesktopTrash);

// Extracts PackageFile into a new folder beside ThemeFolder; only when that succeeded does the
// current theme folder go to the trash and the new folder take its name. A package that fails
// (ESTCabinet) or a theme folder that cannot be trashed (Exception naming the folder and the
// reason) leaves the current theme as it was; false when the new folder could not be made or
// put in place. The caller applies the new theme (LoadCurrentTheme).
bool LoadThemePackage(const QString& PackageFile, const QString& ThemeFolder,
                      const TMoveToTrash& Trash = MoveToDesktopTrash);

// Largest sum of file sizes a theme package may unpack to.
constexpr qint64 ThemePackageMaxSize = qint64(256) * 1024 * 1024;
