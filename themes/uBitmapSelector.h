#pragma once
// The bitmap selector's rules: which files it lists, and how a chosen file is stored. A stored
// value is a path relative to the theme folder written with "/"; either separator is read. A
// file is accepted only when its canonical path lies inside the canonical theme folder.

#include <QString>

// "." + the lower-case extension of the files listed for a Bitmap ("bmp") or Icon ("ico").
bool ListsFile(const QString& FileName, const QString& ListExtension);
// The stored form of FileName (an existing file), or false when it lies outside ThemeFolder.
bool ThemeRelativeName(const QString& ThemeFolder, const QString& FileName, QString& Relative);
// The full path a stored value names (either separator), for the preview.
QString ThemeValueFile(const QString& ThemeFolder, const QString& Value);
// The error shown for a file outside the theme folder (caption "エラー").
QString OutsideThemeMessage();
