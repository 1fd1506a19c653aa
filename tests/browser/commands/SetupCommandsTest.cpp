/*
 * Checks the script-file helpers directly in temporary folders, then drives TSetupCommands through
 * TFakeSetup, a context that answers each dialog from a field and notes what it was asked to do. A
 * test sets those fields, runs a command, and compares its result with the fake's log, its lists
 * of errors and pages, and the files on disk. The fake's folders lie below one temporary root, so
 * the script and theme commands work on real files there. The last test runs the new-script
 * command by name on a main window, with the dialog and the program start replaced by lambdas.
 */
#include "browser/commands/SetupCommands.h"

#include "browser/commands/CommandDialogs.h"
#include "browser/window/MainMenus.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "themes/STCabinet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

// A script name is a bare file name; its extension becomes the language's.
TEST(SetupCommandsTest, ScriptFileNames)
{
    // An empty File means the name is refused. Only the last extension is exchanged, so "a.b.js"
    // as VBScript gives a.b.vbs. Both kinds of slash, the two dot names, the empty name and a line
    // break are refused.
    const struct {
        const char* Name;
        int Language;
        const char* File;
    } Cases[] = {
        {"test", slJScript, "/s/test.js"},
        {"a.txt", slVBScript, "/s/a.vbs"},
        {"a.b.js", slVBScript, "/s/a.b.vbs"},
        {"名前", slJScript, "/s/名前.js"},
        {"../evil", slJScript, ""},
        {"sub/x", slJScript, ""},
        {"sub\\x", slJScript, ""},
        {"..", slJScript, ""},
        {".", slJScript, ""},
        {"", slJScript, ""},
        {"a\nb", slJScript, ""},
    };
    // The strings go through fromUtf8 because one row has a Japanese name; the streamed name tells
    // which row failed.
    for (const auto& C : Cases)
        EXPECT_EQ(ScriptFileName("/s", QString::fromUtf8(C.Name), C.Language), QString::fromUtf8(C.File)) << C.Name;
    EXPECT_EQ(ScriptTemplateName(slJScript), QStringLiteral("template_js"));
    EXPECT_EQ(ScriptTemplateName(slVBScript), QStringLiteral("template_vbs"));
}

// No template anywhere: an empty file. A shipped template is copied into the scripts folder
// first and then to the new script. An existing script is never overwritten.
TEST(SetupCommandsTest, CreateScriptFiles)
{
    QTemporaryDir Root;
    // Only the default folder is made below. The scripts folder and its parent do not exist yet,
    // so the first CreateScriptFile call has to make them itself.
    const QString Scripts = Root.filePath("data/scripts");
    const QString Defaults = Root.filePath("default");
    ASSERT_TRUE(QDir().mkpath(Defaults));

    const QString Test = CreateScriptFile(Scripts, Defaults, "test", slJScript);
    EXPECT_EQ(Test, Scripts + "/test.js");
    EXPECT_TRUE(QFileInfo(Test).isFile());
    EXPECT_EQ(QFileInfo(Test).size(), 0);

    {
        // The inner scope closes the file, so the template's bytes are on disk before
        // CreateScriptFile reads them.
        QFile T(Defaults + "/template_vbs");
        ASSERT_TRUE(T.open(QIODevice::WriteOnly));
        T.write("' template\r\n");
    }
    const QString Vbs = CreateScriptFile(Scripts, Defaults, "a.txt", slVBScript);
    EXPECT_EQ(Vbs, Scripts + "/a.vbs");
    QFile V(Vbs);
    // Opened without the Text flag, so the comparison sees the template's \r\n exactly as it was
    // written.
    ASSERT_TRUE(V.open(QIODevice::ReadOnly));
    EXPECT_EQ(V.readAll(), QByteArray("' template\r\n"));
    EXPECT_TRUE(QFileInfo(Scripts + "/template_vbs").isFile());

    {
        // By now template_vbs exists in both folders, so an overwritten mine.vbs would hold the
        // template's text instead of "own".
        QFile Own(Scripts + "/mine.vbs");
        ASSERT_TRUE(Own.open(QIODevice::WriteOnly));
        Own.write("own");
    }
    // The path comes back for an existing script too, so a caller can go on to open it.
    EXPECT_EQ(CreateScriptFile(Scripts, Defaults, "mine", slVBScript), Scripts + "/mine.vbs");
    QFile Own(Scripts + "/mine.vbs");
    ASSERT_TRUE(Own.open(QIODevice::ReadOnly));
    EXPECT_EQ(Own.readAll(), QByteArray("own"));

    // From data/scripts this name would lead to data/escape.js. That parent folder exists by now,
    // so a missing folder could not be what keeps the file from appearing.
    EXPECT_TRUE(CreateScriptFile(Scripts, Defaults, "../escape", slJScript).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Root.filePath("data/escape.js")));
}

namespace {

// Stands in for the dialogs, the editor, the menu and the trash. An empty ScriptName, Package or
// SaveName plays the user's Cancel, and the actions append to Log in the order they are called.
class TFakeSetup : public ISetupCommandContext {
public:
    explicit TFakeSetup(const QString& Root) : FRoot(Root) {}
    // The folder paths end with a slash, and callers add a file name straight after them.
    QString ScriptsPath() override { return FRoot + "/scripts/"; }
    QString ThemePath() override { return FRoot + "/theme/"; }
    QString ThemeArchivePath() override { return FRoot + "/theme.archive/"; }
    QString DefaultsPath() override { return FRoot + "/default/"; }
    // Both outputs are written even on Cancel, so only the return value tells whether they count.
    bool AskNewScript(QString& N, int& L) override
    {
        N = ScriptName;
        L = Language;
        return !ScriptName.isEmpty();
    }
    // Only the bare file name is logged, which keeps the expected strings free of the temporary
    // root's path.
    void EditFile(const QString& FileName) override { Log += "edit " + QFileInfo(FileName).fileName() + ';'; }
    void RebuildScriptsMenu() override { Log += "scripts;"; }
    // QDir drops the trailing slash before dirName, so ".../scripts/" is logged as "scripts";
    // QFileInfo::fileName would give an empty string for such a path.
    void OpenFolder(const QString& Folder) override { Log += "folder " + QDir(Folder).dirName() + ';'; }
    void ShowError(const QString& Text) override { Errors.append(Text); }
    QString AskThemePackage(const QString&) override { return Package; }
    // Joins the parts without a separator, so Folder must end with a slash: "blue" becomes
    // theme.archive/blue.cab.
    bool AskThemeSaveName(const QString& Folder, QString& FileName) override
    {
        FileName = Folder + SaveName + ".cab";
        return !SaveName.isEmpty();
    }
    void LoadCurrentTheme() override { Log += "theme;"; }
    // Deletes at once instead of using a real trash and keeps the name in Trashed. The path is
    // free afterwards, as it would be after a move, and the error text is left untouched.
    bool MoveToTrash(const QString& Path, QString&) override
    {
        Trashed.append(QFileInfo(Path).fileName());
        return QFileInfo(Path).isDir() ? QDir(Path).removeRecursively() : QFile::remove(Path);
    }
    int LastOptionsPage() override { return LastPage; }
    void SetLastOptionsPage(int Index) override { LastPage = Index; }
    // PageIndex goes both ways: the start page is recorded, then the end page is written back even
    // when the answer is Cancel. So a command that stored the page without looking at the result
    // would show up.
    bool ShowOptionsDialog(int& PageIndex) override
    {
        Pages.append(PageIndex);
        PageIndex = EndPage;
        return OptionsOk;
    }
    void RunShortCutEditor() override { Log += "shortcuts;"; }
    void RunPopupCustomizer() override { Log += "popups;"; }
    void RunUserTools() override { Log += "tools;"; }
    void ShowAbout() override { Log += "about;"; }
    // Logs the number of \r\n pairs in the note rather than its text, so "bug 1" means one line
    // break.
    void ShowBugReport(const QString& Note) override { Log += "bug " + QString::number(Note.count("\r\n")) + ';'; }

    QString ScriptName;
    int Language = slJScript;
    QString Package;
    QString SaveName;
    QStringList Trashed;
    QStringList Errors;
    QList<int> Pages;
    // Start and end page differ, so a stored page can be told from one left alone.
    int LastPage = 3;
    int EndPage = 7;
    bool OptionsOk = true;
    QString Log;

private:
    QString FRoot;
};

// A failed ASSERT here leaves only this function; the calling test is marked as failed but runs
// on.
void WriteFile(const QString& Name, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(Name).path());
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
}

// Returns the relative paths of the files with forward slashes; empty folders do not appear. The
// list is sorted because QDirIterator promises no order, and two trees could not be compared
// otherwise.
QStringList FilesBelow(const QString& Folder)
{
    QStringList R;
    QDirIterator It(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (It.hasNext())
        R.append(QDir(Folder).relativeFilePath(It.next()));
    R.sort();
    return R;
}

}  // namespace

// The script command makes the file, opens it in the editor and rebuilds the menu; a refused
// name says so and makes nothing; Cancel does nothing.
TEST(SetupCommandsTest, NewScriptCommand)
{
    QTemporaryDir Root;
    TFakeSetup F(Root.path());
    TSetupCommands C(F);
    // ScriptName is still empty, which is the Cancel case.
    EXPECT_TRUE(C.actionScriptCreateNewExecute().isEmpty());
    EXPECT_TRUE(F.Log.isEmpty());
    F.ScriptName = "test";
    EXPECT_EQ(C.actionScriptCreateNewExecute(), F.ScriptsPath() + "test.js");
    EXPECT_EQ(F.Log, QStringLiteral("edit test.js;scripts;"));
    F.ScriptName = "../x";
    F.Log.clear();
    EXPECT_TRUE(C.actionScriptCreateNewExecute().isEmpty());
    EXPECT_TRUE(F.Log.isEmpty());
    // The refusal is told once through ShowError, while the empty log shows that neither the
    // editor nor the menu was touched.
    EXPECT_EQ(F.Errors.size(), 1);
    C.actionScriptViewFolderExecute();
    EXPECT_EQ(F.Log, QStringLiteral("folder scripts;"));
}

// Save As packs the whole theme folder into theme.archive; Load puts a package in the place of
// the theme folder (the old folder to the trash) and loads it. gcab lists the whole tree.
TEST(SetupCommandsTest, ThemeSaveAndLoadRoundTrip)
{
    QTemporaryDir Root;
    TFakeSetup F(Root.path());
    TSetupCommands C(F);
    WriteFile(F.ThemePath() + "theme.ini", "[Theme]\r\nName=Blue\r\n");
    WriteFile(F.ThemePath() + "images/tab.bmp", QByteArray(300, 'b'));
    WriteFile(F.ThemePath() + "images/deep/x.png", "png");
    // The snapshot is images/deep/x.png, images/tab.bmp, theme.ini. Both the package's listing and
    // the reloaded folder are compared with it.
    const QStringList Tree = FilesBelow(F.ThemePath());

    EXPECT_FALSE(C.actionThemeSaveAsExecute());
    F.SaveName = "blue";
    ASSERT_TRUE(C.actionThemeSaveAsExecute());
    const QString Package = F.ThemeArchivePath() + "blue.cab";
    ASSERT_TRUE(QFileInfo(Package).isFile());
    // This look from outside runs only where gcab is installed; the round trip below checks the
    // package without it.
    if (!QStandardPaths::findExecutable("gcab").isEmpty()) {
        QProcess P;
        P.start("gcab", {"-l", Package});
        ASSERT_TRUE(P.waitForFinished(20000));
        QStringList Listed = QString::fromUtf8(P.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Keeps the first word of each line and turns backslashes into slashes to match Tree. This
        // works because no name in this theme contains a space.
        for (QString& L : Listed)
            L = L.trimmed().split(' ').value(0).replace('\\', '/');
        Listed.sort();
        EXPECT_EQ(Listed, Tree);
    }

    // Another theme in place, then the saved package back.
    QDir(F.ThemePath()).removeRecursively();
    // The new theme has a single file, so the images found after loading can only come from the
    // package.
    WriteFile(F.ThemePath() + "theme.ini", "[Theme]\r\nName=Red\r\n");
    EXPECT_FALSE(C.actionThemeLoadExecute());
    F.Package = Package;
    ASSERT_TRUE(C.actionThemeLoadExecute());
    EXPECT_EQ(FilesBelow(F.ThemePath()), Tree);
    QFile Ini(F.ThemePath() + "theme.ini");
    ASSERT_TRUE(Ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(Ini.readAll(), QByteArray("[Theme]\r\nName=Blue\r\n"));
    // One entry only: the two saves and the cancelled load did not load a theme.
    EXPECT_EQ(F.Log, QStringLiteral("theme;"));

    // Saving under the same name replaces the package through the trash.
    ASSERT_TRUE(C.actionThemeSaveAsExecute());
    // SaveName is still "blue" and the first package is still there, so the second save meets an
    // existing file.
    EXPECT_TRUE(F.Trashed.contains("blue.cab"));
}

// A package naming a file outside the theme folder writes nothing there and keeps the theme.
TEST(SetupCommandsTest, ThemeLoadRefusesAPackageThatLeavesTheFolder)
{
    QTemporaryDir Root;
    TFakeSetup F(Root.path());
    TSetupCommands C(F);
    WriteFile(F.ThemePath() + "theme.ini", "old");
    // The source lies in src, so an evil.txt directly below the root could only come from
    // unpacking "..\evil.txt" relative to the theme folder.
    WriteFile(Root.filePath("src/evil.txt"), "evil");
    const QString Package = Root.filePath("evil.cab");
    {
        // The writer is closed and gone before the command opens the package.
        TSTCabWriter W;
        W.Open(Package);
        W.AddFile(Root.filePath("src/evil.txt"), "..\\evil.txt");
        W.Close(true);
    }
    F.Package = Package;
    EXPECT_FALSE(C.actionThemeLoadExecute());
    EXPECT_FALSE(QFileInfo::exists(Root.filePath("evil.txt")));
    QFile Ini(F.ThemePath() + "theme.ini");
    ASSERT_TRUE(Ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(Ini.readAll(), QByteArray("old"));
    EXPECT_FALSE(F.Log.contains("theme;"));
    // The user reads why in the interface's language, the package named.
    ASSERT_EQ(F.Errors.size(), 1);
    EXPECT_TRUE(F.Errors[0].startsWith(QStringLiteral("テーマパッケージを読み込めませんでした。"))) << F.Errors[0].toStdString();
    EXPECT_TRUE(F.Errors[0].contains(u'\n' + Package + u'\n')) << F.Errors[0].toStdString();

    // The file begins with a cabinet's MSCF signature, but plain text follows where the header
    // should be, so the failure comes while reading the cabinet.
    WriteFile(Root.filePath("broken.cab"), "MSCF broken");
    F.Package = Root.filePath("broken.cab");
    EXPECT_FALSE(C.actionThemeLoadExecute());
    ASSERT_EQ(F.Errors.size(), 2);
    EXPECT_TRUE(F.Errors[1].contains(QStringLiteral("キャビネットファイル"))) << F.Errors[1].toStdString();
    // The reader's own problem must reach the user in Japanese too, without the English word.
    EXPECT_FALSE(F.Errors[1].contains(QStringLiteral("Cabinet"))) << F.Errors[1].toStdString();
}

// The options dialog starts at the last page; only OK stores the page it ended on. The two
// pop-up pages are 14 and 16 (the forbidden titles).
TEST(SetupCommandsTest, OptionsPages)
{
    QTemporaryDir Root;
    TFakeSetup F(Root.path());
    TSetupCommands C(F);
    F.OptionsOk = false;
    C.actionSetupOptionExecute();
    EXPECT_EQ(F.LastPage, 3);
    F.OptionsOk = true;
    C.actionSetupOptionExecute();
    EXPECT_EQ(F.LastPage, 7);
    C.actionSetupPopupBlockExceptExecute();
    C.actionSetupPopupBlockIgnoreTitleExecute();
    // The second 3 shows that the cancelled run stored nothing. The pop-up commands open at their
    // own pages instead of the stored 7.
    EXPECT_EQ(F.Pages, (QList<int>{3, 3, 14, 16}));
    EXPECT_EQ(F.LastPage, 7);
    C.actionSetupActionExecute();
    C.actionSetupPopupMenuExecute();
    C.actionSetupUserDefineToolzExecute();
    C.actionAboutExecute();
    C.actionShowBugReportExecute();
    EXPECT_EQ(F.Log, QStringLiteral("shortcuts;popups;tools;about;bug 1;"));
}

// On the window: a new script in the data folder's scripts folder, opened in the editor.
TEST_F(MainWindowFixture, SetupNewScriptOnTheWindow)
{
    // Declared before the window, so the data folder is there when the window is made and outlives
    // it.
    TDataFolder D;
    auto Main = NewWindow();
    CommandDialogs().ScriptLanguage = [](TformMain&, QString& Name, int& Language) {
        Name = "hello";
        Language = slVBScript;
        return true;
    };
    // The dialog hook outlives this test. The guard clears it even when an ASSERT leaves early;
    // otherwise later tests in the same process would get this answer.
    const auto Reset = qScopeGuard([] { CommandDialogs().ScriptLanguage = nullptr; });
    QStringList Started;
    // Takes the place of the program start and reports success. It keeps only the last argument,
    // where the script's path is expected; value() gives an empty string if there are no
    // arguments.
    Main->Menus()->SetOnStartProgram([&](const TLaunchCommand& Command) {
        Started.append(Command.Arguments.value(Command.Arguments.size() - 1));
        return true;
    });
    EXPECT_TRUE(Main->CommandHandlers().Run(QStringLiteral("actionScriptCreateNew")));
    EXPECT_TRUE(QFileInfo(D.Data + "scripts/hello.vbs").isFile());
    EXPECT_EQ(Started, QStringList{D.Data + "scripts/hello.vbs"});
}
