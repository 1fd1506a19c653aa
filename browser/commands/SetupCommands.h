#pragma once
// The commands that keep the user's files in the data folder and open the configuration
// dialogs: new scripts from templates in the scripts folder, the scripts folder itself, theme
// packages in the theme archive, the options dialog and two of its pages, the shortcut editor,
// the popup-menu customizer, the launcher's tool settings, the About window and the bug-report
// template. (The toolbar presets and the customizer are the toolbars' own commands.)
//
// The window, its dialogs and the desktop are reached through ISetupCommandContext.

#include <QString>

class TCommandHandlers;
class TformMain;

namespace SetupTexts {
inline const QString ThemeLoadTitle = QStringLiteral("テーマの読み込み");
inline const QString ThemeSaveCaption = QStringLiteral("テーマの保存");
inline const QString ThemeLoadFailed = QStringLiteral("テーマパッケージを読み込めませんでした。現在のテーマはそのまま残っています。\n%1");
inline const QString ThemeSaveFailed = QStringLiteral("テーマパッケージを保存できませんでした。\n%1");
inline const QString BugReportNote = QStringLiteral("特定のページで再現されるのであれば URL も書いてください\r\n"
                                                    "状況がわかる画像を添付して頂けるとデバッグの効率が上がります");
inline const QString BadScriptName = QStringLiteral("スクリプト名には，フォルダを含まないファイル名を指定してください");
}  // namespace SetupTexts

// Script languages of the language dialog.
enum TScriptLanguage { slJScript = 0, slVBScript = 1 };

// The template file of a language: "template_js" or "template_vbs".
QString ScriptTemplateName(int Language);
// Folder + Name with its extension replaced by ".js" (JScript) or ".vbs" (VBScript): "a.txt"
// as VBScript gives "a.vbs". Name must be a bare file name: empty, or with "/", "\", a control
// character, or only dots before its extension ("..", "."), it is refused (empty answer).
QString ScriptFileName(const QString& Folder, const QString& Name, int Language);

// Makes the new script Name of Language in ScriptsFolder: the folder is made when missing, the
// template is copied there from DefaultsFolder when missing; an existing script is left as it
// is, else the template is copied to it, or an empty file made without one. The answer is the
// script's file name (existing or new), empty when Name is refused or the file cannot be made.
QString CreateScriptFile(const QString& ScriptsFolder, const QString& DefaultsFolder, const QString& Name, int Language);

class ISetupCommandContext {
public:
    virtual ~ISetupCommandContext() = default;
    virtual QString ScriptsPath() = 0;
    virtual QString ThemePath() = 0;
    virtual QString ThemeArchivePath() = 0;
    // The program's folder of shipped defaults.
    virtual QString DefaultsPath() = 0;

    // The script-language dialog: false on Cancel.
    virtual bool AskNewScript(QString& Name, int& Language) = 0;
    // Opens a file in the user's text editor, without waiting.
    virtual void EditFile(const QString& FileName) = 0;
    virtual void RebuildScriptsMenu() = 0;
    virtual void OpenFolder(const QString& Folder) = 0;
    virtual void ShowError(const QString& Text) = 0;

    // The package to load (empty: cancelled), and the package file to save to (false: cancelled).
    virtual QString AskThemePackage(const QString& Folder) = 0;
    virtual bool AskThemeSaveName(const QString& Folder, QString& FileName) = 0;
    virtual void LoadCurrentTheme() = 0;
    // Moves a file or folder to the trash; true when it is gone from its place, else false with
    // Error saying why.
    virtual bool MoveToTrash(const QString& Path, QString& Error) = 0;

    // Main/SetupOptions.LastPageIndex.
    virtual int LastOptionsPage() = 0;
    virtual void SetLastOptionsPage(int Index) = 0;
    // The options dialog at PageIndex; true on OK with PageIndex the page it ended on.
    virtual bool ShowOptionsDialog(int& PageIndex) = 0;
    virtual void RunShortCutEditor() = 0;
    virtual void RunPopupCustomizer() = 0;
    virtual void RunUserTools() = 0;
    virtual void ShowAbout() = 0;
    // The bug-report window with the options' summary and the note.
    virtual void ShowBugReport(const QString& Note) = 0;
};

// The options dialog's pages the two pop-up commands open.
constexpr int OptionsPagePopupBlock = 14;
constexpr int OptionsPageIgnoreTitle = 16;

class TSetupCommands {
public:
    explicit TSetupCommands(ISetupCommandContext& Context) : FContext(Context) {}

    // The script made or opened; empty when none.
    QString actionScriptCreateNewExecute();
    void actionScriptReloadExecute();
    void actionScriptViewFolderExecute();
    // True when the package was put in the place of the theme folder and loaded.
    bool actionThemeLoadExecute();
    void actionThemeReloadExecute();
    // True when the package was written.
    bool actionThemeSaveAsExecute();
    void actionSetupOptionExecute();
    void actionSetupPopupBlockExceptExecute();
    void actionSetupPopupBlockIgnoreTitleExecute();
    void actionSetupActionExecute();
    void actionSetupPopupMenuExecute();
    void actionSetupUserDefineToolzExecute();
    void actionAboutExecute();
    void actionShowBugReportExecute();

private:
    ISetupCommandContext& FContext;
};

void RegisterSetupCommands(TCommandHandlers& Table, TformMain& Main);
