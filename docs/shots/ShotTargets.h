#pragma once
// The theme targets of the screenshot programs: a given theme folder, the program's own folder
// (its default/ beside it), and theme errors written to stderr and remembered.
#include "themes/ThemeTargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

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
