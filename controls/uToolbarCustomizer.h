#pragma once
// The toolbar customizer "ツールバーのカスタマイズ": which commands stand on which customizable
// toolbar and in what order, separators, each toolbar's layout, and the user toolbars with their
// captions. It works on the live toolbars: every change shows on the main window at once, and
// Modified tells the caller whether there is anything to restore when the dialog is cancelled
// (the caller keeps a snapshot of the arrangement for that).
//
// Left: the toolbar chooser, its actions (add, delete, rename) and the items of the chosen
// toolbar. Right: the top-level main-menu entries as categories and the commands of the chosen
// one (pre-order through submenus); a command already on a toolbar is struck out and can be
// neither added nor dragged. Rows are painted from two row templates of node drawers.

#include "controls/TBXToolbarCustomizer.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QListView;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class TOptions;
class TToolbarCommandsModel;
class TToolbarItemsModel;

class TformToolbarCustomizer : public QDialog {
    Q_OBJECT
public:
    // Owner is the main window: it owns the items and the toolbars made here.
    explicit TformToolbarCustomizer(QMainWindow* Owner);
    ~TformToolbarCustomizer() override;

    // Runs the dialog modally over Toolbars (at least one: EAssertionFailed otherwise), showing
    // InitialToolbar first when it is one of them; true when closed with OK.
    bool Execute(QWidget* MainMenu, const std::vector<QToolBar*>& Toolbars, QToolBar* InitialToolbar);
    // The steps of Execute before and after the modal run (tests drive the dialog between them).
    void Prepare(QWidget* MainMenu, const std::vector<QToolBar*>& Toolbars, QToolBar* InitialToolbar);
    void Unprepare();

    // The dialog height in section "ToolbarCustomizer", key "Height"; 0 keeps the designed one.
    void LoadSettings(TOptions* Options);
    void SaveSettings(TOptions* Options);

    bool Modified() const { return FModified; }
    // The command filter handed to the command model (the main window's AcceptToolbarCommand).
    TTBItemFilterEvent Filter;
    // Called for every toolbar the dialog creates (popup menu, images).
    std::function<void(QToolBar* Toolbar)> OnToolbarCreated;
    // The name prompt: answers false when cancelled. Defaults to QInputDialog.
    std::function<bool(const QString& Caption, const QString& Prompt, QString& Value)> InputQuery;
    // Shows an error of a drop. Defaults to a message box captioned "error".
    std::function<void(const QString& Message)> ShowError;

    // ---- components
    QLabel* labelToolbars;
    QComboBox* comboToolbars;
    QToolButton* btnToolbarActions;
    QMenu* pmenuToolbarActions;
    QListView* vtCurrentToolbar;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* btnSeparator;
    QPushButton* btnUndo;
    QLabel* labelCommands;
    QComboBox* comboCategories;
    QListView* vtCommands;
    QLabel* labelDescriptionCaption;
    QLabel* labelDescription;
    QLabel* labelLayout;
    QComboBox* comboLayout;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    QAction* actionAdd;
    QAction* actionDelete;
    QAction* actionUp;
    QAction* actionDown;
    QAction* actionSeparatorAdd;
    QAction* actionUndo;
    QAction* actionOK;
    QAction* actionToolbarAdd;
    QAction* actionToolbarDelete;
    QAction* actionToolbarRename;

    // ---- state
    TTBItemTree* ItemTree() const { return FItemTree.get(); }
    QToolBar* CurrentToolbar() const { return FCurrentToolbar; }
    TTBItemNode* CurrentCategory() const { return FCurrentCategory; }
    TTBItemList* CommandList() const { return FCommandList.get(); }
    // The first selected row, -1 when none.
    int SelectedToolbarRow() const;
    int SelectedCommandRow() const;
    void SelectToolbarRow(int Row);
    void SelectCommandRow(int Row);

    // ---- the handlers, also driven by tests
    void comboToolbarsChange();
    void comboCategoriesChange();
    void comboLayoutChange();
    void actionAddExecute();
    void actionDeleteExecute();
    void actionUpExecute();
    void actionDownExecute();
    void actionSeparatorAddExecute();
    void actionToolbarAddExecute();
    void actionToolbarDeleteExecute();
    void actionToolbarRenameExecute();
    void UpdateActions();

    // Drops of a dragged row (the selected row of From) onto the toolbar list at TargetIndex
    // (-1: the end), or onto the command list (removing the toolbar item).
    void DropOnToolbar(QListView* From, int TargetIndex);
    void DropOnCommands(QListView* From);

    // Paints a row of either list: the gutter, then the template's drawers with the row's data.
    void PaintRow(QPainter* Canvas, const QRect& Cell, QListView* Tree, int Row, bool Selected);

private:
    void BuildForm();
    void BuildTemplates();
    int RowHeight(bool Commands) const;
    void SetModified();
    void ShowToolbar(QToolBar* Toolbar);
    void ShowCategory(TTBItemNode* Category);
    void InsertItem(QAction* Item, int Index);
    void RefreshCommands();
    void RefreshToolbar();
    void ShowDescription(QListView* Tree);
    TTBItemNode* NodeOfItem(QAction* Item) const;
    bool InputName(const QString& Caption, QString& Value);
    void ShowDropError(const QString& Message);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QMainWindow* FOwner;
    QWidget* FMainMenu = nullptr;
    std::vector<QToolBar*> FToolbars;
    std::unique_ptr<TTBItemTree> FItemTree;
    std::unique_ptr<TTBItemList> FCommandList;
    TTBItemNode* FCurrentCategory = nullptr;
    QToolBar* FCurrentToolbar = nullptr;
    bool FModified = false;
    int FDesignHeight = 340;

    TToolbarCommandsModel* FCommandsModel;
    TToolbarItemsModel* FItemsModel;

    // Row templates (panelDesignItem1 for the commands, panelDesignItem2 for the toolbar items)
    // and their painters; the row being painted hands its data to the drawers.
    struct TRowTemplates;
    std::unique_ptr<TRowTemplates> FRows;
    QIcon RowImages;  // the icon of the row being painted; consumed by one paint
    bool RowHasSubmenu = false;

    friend class TToolbarCommandsModel;
    friend class TToolbarItemsModel;
};
