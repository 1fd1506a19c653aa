#pragma once
// The options dialog "オプション設定": nineteen pages chosen in a tree, every ordinary control
// bound to its option by the tables of SetupOptionTable.h, and the list editors of some pages
// (SetupOptionLists.h). The dialog edits the option set it is handed; the list editors change
// that set's lists at once, so the caller hands it a copy and keeps the copy only on OK
// (ShowOptionsDialog does both).
//
// A page's controls are built when the page is first shown (or one of its controls is asked
// for by name), and loaded from the options then; the tree and the page frames exist from the
// start. What a page that was never built stands for is left in the options as it was: OK
// neither checks nor stores it.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QCheckBox;
class QListWidget;
class TWendlarixOptions;
class TOptionListEditors;
struct TOptionBinding;

class TformSetupOption : public QDialog {
    Q_OBJECT
public:
    explicit TformSetupOption(QWidget* Owner = nullptr);
    ~TformSetupOption() override;

    // Loads every control from Options, shows the page PageIndex (the first page when there is
    // no such page) and runs the dialog. On OK every control is written back, PageIndex becomes
    // the page shown last and the answer is true; on Cancel nothing is written and PageIndex
    // stays.
    bool Execute(TWendlarixOptions& Options, int& PageIndex);

    int GetActivePageIndex() const;
    void SetActivePageIndex(int Index);
    // The captions of the shown page and its ancestors, top level first, joined by " > ".
    QString CaptionPath() const;
    // The control of a binding or list editor by its name, building its page (every page for a
    // name that no binding holds) when needed; nil when there is none.
    QWidget* Control(const QString& Name);
    // The frame of page Index; its controls may not be built yet.
    QWidget* Page(int Index) const;

    // OK's check of the typed values of the built pages: the message of the first bad value,
    // empty when all are good (the dialog then shows the page of that control and keeps open).
    QString CheckValues();
    // What OK does once the values are good: stores every built control into the options.
    void StoreControls();

    // Asked by the dialog; tests and the window replace them.
    // Whether the desktop has this program as its web browser: asked for the first page's box
    // once the dialog is on screen (the desktop's answer takes a while), and again on OK.
    // The address of the window's active page, empty when none is open.
    std::function<QString()> CurrentAddress;
    std::function<bool()> IsDefaultBrowser;
    std::function<void(bool Register)> SetDefaultBrowser;
    std::function<void(const QString& Text)> ShowError;
    // A program file chosen for the edit box, empty when the user cancelled.
    std::function<QString(const QString& Title, const QString& StartDir)> ChooseProgram;
    // The plug-in files found, listed on the first page with a tick each (General.Plugins);
    // by default those of the data folder's plugin folder.
    std::function<QStringList()> FoundPlugins;

    TOptionListEditors* ListEditors() const { return FLists; }

    QTreeWidget* vtPages = nullptr;
    QWidget* pboxPageCaption = nullptr;
    QStackedWidget* panelWorkArea = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Both on the first page: nil until it is built.
    QCheckBox* checkBrowserSetDefaultBrowser = nullptr;
    QListWidget* listGeneralPlugins = nullptr;

    void accept() override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void BuildPages();
    // Builds the controls of page Index once, loaded from the options when they are set.
    void BuildPage(int Index);
    bool PageBuilt(int Index) const;
    void BuildBinding(const TOptionBinding& B);
    void LoadPage(int Index);
    void LoadBinding(const TOptionBinding& B);
    void AskDefaultBrowser();
    QWidget* FindControl(const QString& Name) const;
    void vtPagesFocusChanged();
    void ChooseProgramFor(const QString& EditName, bool ExternalBrowser);
    void BuildPluginList();
    void LoadPluginList();
    void StorePluginList();

    TWendlarixOptions* FOptions = nullptr;
    std::vector<QTreeWidgetItem*> FNodes;
    std::vector<bool> FBuilt;
    std::map<QString, QPointer<QWidget>> FControls;
    TOptionListEditors* FLists = nullptr;
    // The default-browser box: not yet asked, to ask after the next paint, or answered. OK
    // changes the registration only after an answer.
    enum class TDefaultBrowserBox { NotLoaded, AskAfterPaint, Asking, Answered };
    TDefaultBrowserBox FDefaultBrowserBox = TDefaultBrowserBox::NotLoaded;
};

// The options command: a copy of Live goes through the dialog (owned by Parent); on OK the copy
// replaces Live's values and the answer is true. PageIndex is the page to show and, after OK,
// the page shown last. CurrentAddress answers the active page's address for the home-page
// button.
bool ShowOptionsDialog(QWidget* Parent, TWendlarixOptions& Live, int& PageIndex,
                       std::function<QString()> CurrentAddress = {});
// The dialog itself on Copy (the caller's copy of the live options); true on OK.
bool ExecuteOptionsDialog(QWidget* Parent, TWendlarixOptions& Copy, int& PageIndex,
                          std::function<QString()> CurrentAddress = {});
