// The setup commands on the main window: the data folder's scripts and theme folders, the
// window's dialogs and the desktop's editor and file manager; and the registration.
#include "bookmarks/LaunchMenus.h"
#include "browser/commands/CommandDialogs.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/SetupCommands.h"
#include "browser/stores/MainStores.h"
#include "browser/window/Main.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainTexts.h"
#include "settings/DataModule.h"
#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"
#include "themes/ThemePackages.h"
#include "themes/uNamingSaveDialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace {

// Read and written under the section "Main"; LastOptionsPage and SetLastOptionsPage must use the
// same section and key, or the page is not found again.
const QString SLastPageIndex = QStringLiteral("SetupOptions.LastPageIndex");

// The language and the name of a new script.
bool AskScriptLanguage(QWidget* Parent, QString& Name, int& Language)
{
    // The dialog lives on the stack and owns its widgets, so the name and language have to be
    // copied out before the function returns.
    QDialog Dialog(Parent);
    Dialog.setWindowTitle(QStringLiteral("スクリプトの新規作成"));
    auto* Form = new QFormLayout(&Dialog);
    auto* comboLanguage = new QComboBox(&Dialog);
    // The order of the items is the order of TScriptLanguage, because the index is handed out as
    // the language: 0 is slJScript, 1 is slVBScript. A new language needs the same place in both.
    comboLanguage->addItems({QStringLiteral("JScript"), QStringLiteral("VBScript")});
    auto* editScriptName = new QLineEdit(&Dialog);
    editScriptName->setObjectName(QStringLiteral("editScriptName"));
    Form->addRow(QStringLiteral("言語(&L):"), comboLanguage);
    Form->addRow(QStringLiteral("スクリプト名(&N):"), editScriptName);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    Form->addRow(Buttons);
    // OK with a blank name counts as Cancel. Name and Language are written only after this check,
    // so the caller's values survive a false answer.
    if (Dialog.exec() != QDialog::Accepted || editScriptName->text().trimmed().isEmpty())
        return false;
    Name = editScriptName->text();
    Language = comboLanguage->currentIndex();
    return true;
}

// The names of the packages in Folder, without extension, sorted.
QStringList PackageNames(const QString& Folder)
{
    QStringList Names;
    // Only the last extension is dropped: "blue.v2.cab" is listed as "blue.v2". A folder that does
    // not exist gives an empty list.
    for (const QFileInfo& F : QDir(Folder).entryInfoList({QStringLiteral("*.cab")}, QDir::Files, QDir::Name))
        Names.append(F.completeBaseName());
    return Names;
}

// Binds the setup commands to one main window. Where a dialog has a hook in CommandDialogs, the
// hook is preferred and a built-in box or a notice stands in when it is empty.
class TMainSetupContext : public QObject, public ISetupCommandContext {
public:
    // The window is the QObject parent and deletes the context. TSetupCommands keeps a plain
    // reference to it, so the registered commands must not run after that.
    explicit TMainSetupContext(TformMain& Main) : QObject(&Main), FMain(Main) {}

    // Without a data module the three paths are empty, which the folder and theme commands take as
    // a reason to do nothing.
    QString ScriptsPath() override { return Paths() ? Paths()->ScriptsPath : QString(); }
    QString ThemePath() override { return Paths() ? Paths()->ThemePath : QString(); }
    QString ThemeArchivePath() override { return Paths() ? Paths()->ThemeArchivePath : QString(); }
    QString DefaultsPath() override { return DefaultFilesDir(); }

    bool AskNewScript(QString& Name, int& Language) override
    {
        if (const auto& Ask = CommandDialogs().ScriptLanguage)
            return Ask(FMain, Name, Language);
        return AskScriptLanguage(&FMain, Name, Language);
    }
    // The user's editor ($VISUAL, else $EDITOR), else the desktop's program for the file;
    // started without a shell, the file one argument.
    void EditFile(const QString& FileName) override
    {
        // The variable may hold arguments: "vim -g" splits into "vim" and "-g". An unset or blank
        // variable splits into an empty list, which moves the choice on to the next candidate.
        QStringList Command = QProcess::splitCommand(qEnvironmentVariable("VISUAL"));
        if (Command.isEmpty())
            Command = QProcess::splitCommand(qEnvironmentVariable("EDITOR"));
        if (Command.isEmpty())
            Command = {QStringLiteral("xdg-open")};
        // Taking the program off leaves just its arguments in Command; the file name is then added
        // as the last one. With "vim -g" and a.js the program is "vim" and the arguments are "-g"
        // and "a.js".
        const QString Program = Command.takeFirst();
        if (TMainMenus* M = FMain.Menus())
            M->StartProgram(TLaunchCommand{Program, Command << FileName, ScriptsPath(), 1});
    }
    void RebuildScriptsMenu() override
    {
        if (TMainMenus* M = FMain.Menus())
            M->RebuildScriptsMenu();
    }
    // fromLocalFile keeps characters such as "#" and "%" in a folder name as part of the path;
    // parsed as a URL string they would have a meaning of their own.
    void OpenFolder(const QString& Folder) override { QDesktopServices::openUrl(QUrl::fromLocalFile(Folder)); }
    void ShowError(const QString& Text) override { QMessageBox::warning(&FMain, MainTexts::ApplicationTitle, Text); }

    QString AskThemePackage(const QString& Folder) override
    {
        // Cancel gives an empty string, which actionThemeLoadExecute takes as the end of the
        // command.
        return QFileDialog::getOpenFileName(&FMain, SetupTexts::ThemeLoadTitle, Folder, SThemePackageFilter);
    }
    bool AskThemeSaveName(const QString& Folder, QString& FileName) override
    {
        // path() drops a trailing slash, so "/t/themes" and "/t/themes/" both hand over
        // "/t/themes/". The names of the packages already in the folder go along.
        return ExecuteNamingSaveDialog(&FMain, MainTexts::ThemeSaveCaption, MainTexts::ThemeSaveText,
                                       QDir(Folder).path() + u'/', QStringLiteral(".cab"), PackageNames(Folder), FileName);
    }
    void LoadCurrentTheme() override { FMain.LoadCurrentTheme(); }
    bool MoveToTrash(const QString& Path, QString& Error) override { return MoveToDesktopTrash(Path, Error); }

    int LastOptionsPage() override
    {
        TWendlarixOptions* O = FMain.MainOptions();
        // No options means page 0, the same value as for a key that has not been written yet.
        if (!O)
            return 0;
        // The section is chosen before the read because the key is given without it.
        O->Tree()->SelectSection(QStringLiteral("Main"));
        return O->Tree()->ReadInteger(SLastPageIndex, 0);
    }
    void SetLastOptionsPage(int Index) override
    {
        if (TWendlarixOptions* O = FMain.MainOptions()) {
            O->Tree()->OpenSection(QStringLiteral("Main"));
            O->Tree()->WriteInteger(SLastPageIndex, Index);
            // The file the dialog's OK wrote holds the page too.
            FMain.Stores().SaveOptions(FMain.OptionsFileName());
        }
    }
    // With no hook the answer is false and PageIndex is untouched, so actionSetupOptionExecute
    // stores nothing.
    bool ShowOptionsDialog(int& PageIndex) override
    {
        if (const auto& Show = CommandDialogs().Options)
            return Show(FMain, PageIndex);
        ShowDialogNotThereYet(&FMain, QStringLiteral("オプション設定"));
        return false;
    }
    void RunShortCutEditor() override
    {
        if (const auto& Run = CommandDialogs().ShortCutEditor)
            Run(FMain);
        else
            ShowDialogNotThereYet(&FMain, QStringLiteral("アクションの設定"));
    }
    void RunPopupCustomizer() override
    {
        if (const auto& Run = CommandDialogs().PopupCustomizer)
            Run(FMain);
        else
            ShowDialogNotThereYet(&FMain, QStringLiteral("ポップアップメニューのカスタマイズ"));
    }
    void RunUserTools() override
    {
        if (const auto& Run = CommandDialogs().UserTools)
            Run(FMain);
        else
            ShowDialogNotThereYet(&FMain, QStringLiteral("ユーザー定義ツールの設定"));
    }
    void ShowAbout() override
    {
        if (const auto& Show = CommandDialogs().About) {
            Show(FMain);
            return;
        }
        QMessageBox::about(&FMain, QStringLiteral("バージョン情報"),
                           MainTexts::ApplicationTitle + QStringLiteral("\r\n\r\n") + Credits());
    }
    void ShowBugReport(const QString& Note) override
    {
        // Collected before the hook is looked at, since both the hook and the plain box below show
        // it; it stays empty without options.
        QString Summary;
        if (TWendlarixOptions* O = FMain.MainOptions())
            O->GetSummary(Summary);
        if (const auto& Show = CommandDialogs().BugReport) {
            Show(FMain, Summary, Note);
            return;
        }
        QMessageBox Box(QMessageBox::Information, QStringLiteral("バグレポート"), Note, QMessageBox::Ok, &FMain);
        // The note is the text of the box, while the longer summary goes behind its details
        // button.
        Box.setDetailedText(Summary);
        Box.exec();
    }

private:
    // Asked anew at each call and not kept, so a path changed in the data module is seen by the
    // next command.
    const TDataModule1* Paths() const { return TDataModule1::Instance(); }
    // One block per library the program is built on: its name, its notice, its address.
    static QString Credits()
    {
        // The loop takes the number of rows from the array, so another library needs just one more
        // row of three strings.
        const QString Blocks[][3] = {
            {QStringLiteral("Qt"), QStringLiteral("The Qt Company Ltd. and other contributors, LGPL 3"), QStringLiteral("https://www.qt.io/")},
            {QStringLiteral("libgcab"), QStringLiteral("GNOME project, LGPL 2.1"), QStringLiteral("https://gitlab.gnome.org/GNOME/gcab")},
            {QStringLiteral("Nettle"), QStringLiteral("Niels Möller and others, LGPL 3"), QStringLiteral("https://www.lysator.liu.se/~nisse/nettle/")},
            {QStringLiteral("zlib"), QStringLiteral("Jean-loup Gailly and Mark Adler"), QStringLiteral("https://zlib.net/")},
        };
        QString Text;
        for (const auto& B : Blocks)
            Text += B[0] + QStringLiteral("\r\n") + B[1] + QStringLiteral("\r\n") + B[2] + QStringLiteral("\r\n\r\n");
        return Text;
    }

    TformMain& FMain;
};

}  // namespace

// Creates one context and one command object for the window and enters each command under its
// action name. The table's handlers share the command object, which goes away with the last of
// them.
void RegisterSetupCommands(TCommandHandlers& Table, TformMain& Main)
{
    auto* Context = new TMainSetupContext(Main);
    auto C = std::make_shared<TSetupCommands>(*Context);
    // F is generic because the methods return QString, bool or nothing; the handler drops the
    // result and ignores the invocation. C and F are captured by value since the handlers outlive
    // this function.
    const auto On = [&](const char16_t* Name, auto F) {
        Table.Add(QString::fromUtf16(Name), [C, F](const TCommandInvocation&) { ((*C).*F)(); });
    };
    // The key is the method's name without "Execute".
    On(u"actionScriptCreateNew", &TSetupCommands::actionScriptCreateNewExecute);
    On(u"actionScriptReload", &TSetupCommands::actionScriptReloadExecute);
    On(u"actionScriptViewFolder", &TSetupCommands::actionScriptViewFolderExecute);
    On(u"actionThemeLoad", &TSetupCommands::actionThemeLoadExecute);
    On(u"actionThemeReload", &TSetupCommands::actionThemeReloadExecute);
    On(u"actionThemeSaveAs", &TSetupCommands::actionThemeSaveAsExecute);
    On(u"actionSetupOption", &TSetupCommands::actionSetupOptionExecute);
    On(u"actionSetupPopupBlockExcept", &TSetupCommands::actionSetupPopupBlockExceptExecute);
    On(u"actionSetupPopupBlockIgnoreTitle", &TSetupCommands::actionSetupPopupBlockIgnoreTitleExecute);
    On(u"actionSetupAction", &TSetupCommands::actionSetupActionExecute);
    On(u"actionSetupPopupMenu", &TSetupCommands::actionSetupPopupMenuExecute);
    On(u"actionSetupUserDefineToolz", &TSetupCommands::actionSetupUserDefineToolzExecute);
    On(u"actionAbout", &TSetupCommands::actionAboutExecute);
    On(u"actionShowBugReport", &TSetupCommands::actionShowBugReportExecute);
}
