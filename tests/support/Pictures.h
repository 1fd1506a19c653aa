#pragma once
// What the tests that draw the README's pictures share: the font the pictures are drawn in, the
// file a picture goes to, and the status bar's image strips, which the window reads from the
// defaults folder when it is made.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QString>

inline void UsePictureFont()
{
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    F.setPixelSize(12);
    QApplication::setFont(F);
}

// The file the environment variable names, else Name in docs/ of the checkout.
inline QString PictureFile(const char* Variable, const char* Name)
{
    const QString File = qEnvironmentVariable(Variable);
    return File.isEmpty() ? QStringLiteral(WLX_SOURCE_ROOT "/docs/") + QLatin1String(Name) : File;
}

// Copies every shipped image strip, the shipped Toolbar.ini and presets into Defaults (a folder
// path ending in "/"), so a window made there looks as the program does.
inline void CopyShippedDefaults(const QString& Defaults)
{
    const QDir From(QStringLiteral(WLX_SHIPPED_DEFAULTS));
    for (const QString& Name : From.entryList({QStringLiteral("*.bmp"), QStringLiteral("Toolbar.ini"), QStringLiteral("*.tbp")}, QDir::Files))
        QFile::copy(From.filePath(Name), Defaults + Name);
}

// Copies the shipped status-bar strips into Defaults (a folder path ending in "/").
inline void CopyStatusBarStrips(const QString& Defaults)
{
    for (const char* Strip : {"StatusBar.bmp", "StatusBarDisabled.bmp"})
        QFile::copy(QStringLiteral(WLX_SHIPPED_DEFAULTS "/") + QLatin1String(Strip), Defaults + QLatin1String(Strip));
}
