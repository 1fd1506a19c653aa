#pragma once
// A data folder of the main window's own under a temporary HOME, chosen by the data module as
// the program chooses it, and a folder of shipped defaults (prog/default/) beside a program
// folder (prog/).

#include "settings/DataModule.h"
#include "settings/SideFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TDataFolder {
public:
    TDataFolder()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot.path() + QStringLiteral("/home/.local/share")));
        QDir().mkpath(FRoot.path() + QStringLiteral("/home/.local/share/Quendrel/Wendlarix"));
        QDir().mkpath(FRoot.path() + QStringLiteral("/prog/default"));
        Defaults = FRoot.path() + QStringLiteral("/prog/default/");
        SetDefaultFilesDir(Defaults);
        FModule.DataModuleCreate(FRoot.path() + QStringLiteral("/prog"));
        Data = FModule.DataPath;
    }
    ~TDataFolder()
    {
        SetDefaultFilesDir(QString());
        qunsetenv("XDG_DATA_HOME");
    }
    TDataFolder(const TDataFolder&) = delete;
    TDataFolder& operator=(const TDataFolder&) = delete;

    QString Data;
    QString Defaults;

private:
    QTemporaryDir FRoot;
    TDataModule1 FModule;
};
