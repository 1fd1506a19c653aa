#pragma once
// What the screenshot programs share: the font the pictures are drawn in, showing and grabbing a
// window, and the theme targets of the theme pictures (a given theme folder, the program's own
// folder with its default/ beside it, theme errors written to stderr and remembered).
#include "themes/ThemeTargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QTest>
#include <QTextStream>
#include <QWidget>

// The face every picture is drawn in, at 12 pixels.
inline QFont ShotFont()
{
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    F.setPixelSize(12);
    return F;
}

// Waits until Window is on the screen; false, with the reason on stderr, when it does not come.
inline bool ShotShown(QWidget& Window)
{
    if (QTest::qWaitForWindowExposed(&Window))
        return true;
    QTextStream(stderr) << "the window was not shown\n";
    return false;
}

// Writes Window's picture to File as PNG; false, with the reason on stderr, when it cannot.
inline bool SaveShot(QWidget& Window, const QString& File)
{
    if (Window.grab().save(File, "PNG"))
        return true;
    QTextStream(stderr) << "cannot write " << File << "\n";
    return false;
}

class TShotTargets : public TThemeTargets {
public:
    explicit TShotTargets(const QString& Folder) : FFolder(Folder) {}
    QString ThemeFolder() const override { return FFolder; }
    QString ProgramFolder() const override { return QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/'; }
    void ShowThemeError(const QString& Text1, const QString& Text2) override
    {
        QTextStream(stderr) << Text1 << ": " << Text2 << "\n";
        Failed = true;
    }
    bool Failed = false;

private:
    QString FFolder;
};
