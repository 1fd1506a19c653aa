#pragma once
// The per-user data folder: a vendor and product folder under the user's data folder, or a
// folder named after the user under "user/" beside the program (portable use). When neither
// exists, a dialog lets the user choose; cancelling it ends the program with exit code 100
// before any window exists.

#include <QObject>
#include <QString>

#include <functional>

class TformSelectDataPath;

// The six paths, each ending with "/".
struct TDataPaths {
    QString AuctionPath;
    QString DataPath;
    QString ScriptsPath;
    QString CssPath;
    QString ThemePath;
    QString ThemeArchivePath;
    // Sets the six paths from the data folder; creates nothing.
    void SetDataPath(const QString& Data);
};

// Shows the choice; false when the user cancelled. Error, when not empty, tells why the last
// choice could not be used. Path receives the chosen folder.
using TSelectDataPathFunc =
    std::function<bool(const QString& AppDataPath, const QString& ExeUserPath, const QString& Error, QString& Path)>;

// A user name fit to be a folder name: not empty, no "/", no "..".
bool IsSafeUserName(const QString& Name);
// An existing folder that the current user owns and nobody else may write to.
bool IsOwnedPrivateFolder(const QString& Path);
// The portable folder of a user: ExeUserBase + UserName + "/"; empty for an unfit name.
QString ExeUserPath(const QString& ExeUserBase, const QString& UserName);

// AppDataPath when it exists, else the portable folder when it exists and is private, else the
// choice of Select, created with its missing parents (a folder that cannot be made, or a
// portable folder that is not private, is reported and the choice offered again). Empty when
// the user cancelled; nothing is created then.
QString ChooseDataPath(const QString& AppDataPath, const QString& ExeUserBase, const QString& UserName,
                       const TSelectDataPathFunc& Select);

// Runs the dialog: labelDataPath shows AppDataPath, labelExePath ExeUserPath. Path := the
// portable folder when checkExePath is checked, else AppDataPath. False when it did not end
// with OK.
bool SelectDataPath(TformSelectDataPath* Form, const QString& AppDataPath, const QString& ExeUserPath, QString& Path);

// The data module: created before the main window, lives as long as the program.
class TDataModule1 : public QObject, public TDataPaths {
    Q_OBJECT
public:
    explicit TDataModule1(QObject* Parent = nullptr);
    ~TDataModule1() override;

    // Chooses the folder, ending the program with exit code 100 when the user cancels the
    // dialog. ProgPath is the program's folder with "/" (GetExePath by default).
    void DataModuleCreate(const QString& ProgPath = QString());

    static TDataModule1* Instance() { return FInstance; }

private:
    static TDataModule1* FInstance;
};
