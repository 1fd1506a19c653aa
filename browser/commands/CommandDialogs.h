#pragma once
// The dialogs of other parts of the program that the command families open, one function each.
// The part that owns a dialog sets its function; while a function is empty the command tells
// the user that the dialog is not there yet, and its state rule keeps the command disabled.
// Tests set them to answer without a window.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TBrowserGroupNode;
class TformMain;

struct TCommandDialogs {
    // The registration of groups over the open-pages tree, its focused node and the saved-groups
    // tree; true on OK.
    std::function<bool(TformMain& Main, TBrowserGroupNode* Focused)> GroupRegister;
    // The options dialog opened at PageIndex; on OK true with PageIndex the page it ended on.
    std::function<bool(TformMain& Main, int& PageIndex)> Options;
    // The shortcut and gesture editor; on OK it has written ShortCut.ini and applied it.
    std::function<bool(TformMain& Main)> ShortCutEditor;
    // The popup-menu customizer; on OK the menus are applied and saved to their files.
    std::function<bool(TformMain& Main)> PopupCustomizer;
    // The tool settings of the launcher menu.
    std::function<void(TformMain& Main)> UserTools;
    // The bookmark editor adds an undoable bookmark to its new-bookmark folder.
    std::function<void(TformMain& Main, const QString& Caption, const QString& URL)> AddBookmark;
    // The link import window over the shown page; on OK true with the chosen addresses. Silent:
    // not shown, its built-in settings, every link of the selection.
    std::function<bool(TformMain& Main, bool Silent, QStringList& URLs)> ImportLink;
    // The language and name of a new script; false on Cancel. When empty, a small dialog of
    // this family asks.
    std::function<bool(TformMain& Main, QString& Name, int& Language)> ScriptLanguage;
    // The About window and the bug-report window (Summary: the options' summary); when empty a
    // message box of this family shows the same texts.
    std::function<void(TformMain& Main)> About;
    std::function<void(TformMain& Main, const QString& Summary, const QString& Note)> BugReport;
    // A folder chosen by the user (empty: cancelled); when empty the desktop's folder dialog.
    std::function<QString(TformMain& Main, const QString& Caption, const QString& Prompt)> FolderDialog;
};

// The dialogs of this process's windows.
TCommandDialogs& CommandDialogs();

// Tells the user that Command's dialog is not part of the program yet.
void ShowDialogNotThereYet(QWidget* Parent, const QString& Command);

// The folder the commands' file dialogs open in: the folder of the last file or folder chosen
// in one of them during this run, else the home folder; never the folder the program was
// started from.
QString FileDialogFolder();
// Notes a choice of a file dialog: the folder of the file Path, or Path itself when it is a folder.
void NoteFileDialogChoice(const QString& Path);
