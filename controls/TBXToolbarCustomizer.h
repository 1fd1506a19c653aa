#pragma once
// The toolbar command model and the toolbar arrangement file.
//
// Commands are the actions of the main menu (a QMenuBar or a QToolBar whose actions carry their
// submenus as QAction::menu()). Each command has a command key, its Tag: a command id from 10000
// upward, or a reference to a launcher node for the launcher entries the main menu holds. A
// toolbar item made for a command copies the key, so an item and its command are matched by the
// key alone. Toolbars are QToolBars of a QMainWindow; a toolbar's items are its actions, each
// owned by the main window (detaching an item from its toolbar keeps it alive).
//
// TTBItemTree mirrors the accepted main-menu actions as a tree of TTBItemNode, with a list of
// all nodes sorted by key (Find). A node's Item is the toolbar item that stands for the command
// on some toolbar, absent while the command is not placed; so each command stands at most once.
//
// Toolbar.ini and its presets (*.tbp, same content) are ini trees:
//   [All]          ShowLabel=True|False
//   [dockLeft] [dockTop] [dockRight] [dockBottom]   AllowDrag=True|False
//   <name.Items>   one line per item: "---", "<id>: <caption>", "LaunchMenuFolder: <caption>",
//                  "LaunchMenuItem: <program>*<parameters>*<folder>"
//   [name]         Layout (0..2, only with a non-separator item), Name (the caption), and the
//                  position keys Rev=2000, Visible, DockedTo, LastDock, DockRow, DockPos,
//                  FloatLeft, FloatTop, FloatRightX (toolbars) or ClientWidth, ClientHeight
//                  (tool windows: toolbars with the property "ToolWindow" set).
// The standard toolbar is "toolbarBrowser", user toolbars "toolbarCustom1", "toolbarCustom2", ...
// in save order; they carry these names only while a load or save runs.
//
// Positions. A QMainWindow places toolbars by area, line and order, not by pixels. DockedTo
// names the area's dock, DockRow is the line within the area (0 at the window's edge, counting
// inwards, the order in which Qt stacks an area's lines), DockPos the toolbar's x offset in its
// line (y for the left and right areas) from the start of the area. Loading groups the toolbars of an area by DockRow (lines in
// ascending order, one toolbar break between lines) and orders each line by DockPos, so a file
// written by another build, with any pixel offsets, reads back into the same lines and order,
// and what this program writes reads back into the arrangement it wrote. Toolbars without a
// position section (or with a Rev other than 2000) keep their line and place. Qt cannot float a
// toolbar programmatically: a toolbar stored as floating ("+") stays where it is; a floating
// toolbar is written with its screen position.

#include "Common/Trees.h"

#include <QSet>
#include <QString>
#include <Qt>
#include <compare>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QToolBar;
class QObject;
class QWidget;
class TIniTree;

WLX_EXCEPTION(ETBItemNode, ECustomNode);
WLX_EXCEPTION(ETBItemTree, ECustomTree);

// ---- command keys

// A launcher node, known to this layer only by identity.
using TTBLauncherRef = const void*;

// The Tag of a command or toolbar item: a command id, or a launcher node (then Id is 0). Keys
// order by id first (signed), launcher references after all ids.
struct TTBCommandKey {
    int32_t Id = 0;
    TTBLauncherRef Launcher = nullptr;
    bool IsLauncher() const { return Launcher != nullptr; }
    bool IsEmpty() const { return Id == 0 && !Launcher; }
    friend bool operator==(const TTBCommandKey&, const TTBCommandKey&) = default;
    std::strong_ordering operator<=>(const TTBCommandKey& Other) const;
};

TTBCommandKey GetItemTag(const QObject* Item);
void SetItemTag(QObject* Item, const TTBCommandKey& Key);
// The Tag of toolbars: 1 marks a customizable toolbar.
int GetToolbarTag(const QObject* Toolbar);
void SetToolbarTag(QObject* Toolbar, int Tag);
// A menu caption as a list shows it: without its access key ("ファイル(&F)" gives "ファイル",
// "&Open" "Open", "&&" one "&").
QString CaptionWithoutAccessKey(const QString& Caption);
// Whether Item is the hidden first entry of a submenu, the submenu's own command (a toolbar
// button of the submenu runs it), which is reached through its submenu.
bool IsSubmenuDefaultItem(const QAction* Item, const QAction* Submenu);
// Layout 0..2 of a toolbar item (the property "TBLayout"); 0 when unset.
int GetItemLayout(const QAction* Item);

// The launcher menu as far as toolbars use it: node types 1 folder, 3 separator, 5 item, and the
// nodes in the order of the launcher menu's created items. Lookups never create a node.
class ITBLaunchers {
public:
    enum : int { ltFolder = 1, ltSeparator = 3, ltItem = 5 };
    struct TNodeInfo {
        int Type = 0;
        QString Caption;      // folders
        QString Program;      // items
        QString Parameters;
        QString WorkingDir;
    };
    // False when Node is not a node of the launcher tree.
    virtual bool Describe(TTBLauncherRef Node, TNodeInfo& Info) const = 0;
    virtual std::vector<TTBLauncherRef> Nodes() const = 0;

protected:
    ~ITBLaunchers() = default;
};

// ---- the command model

class TTBItemTree;

class TTBItemNode : public TCustomNode {
    WLX_NODE_CLASS(TTBItemNode)
    // The toolbar item standing for the command, or absent (not owned).
    QAction* Item = nullptr;
    // The main-menu action the node was built from.
    QAction* SourceItem = nullptr;

    std::unique_ptr<TCustomNodeList> CreateChildList() override;
    void Assign(const TCustomNode* Source) override;
    const TExceptionClass& GetExceptionClass() const override;
    TTBItemNode* ItemChildren(int Index) const { return static_cast<TTBItemNode*>(Children(Index)); }

protected:
    TTBItemNode() = default;
};

// Nodes ordered by the Tag of their SourceItem (not owned).
class TTBItemList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TTBItemList)
    TTBItemNode* Items(int Index) const { return static_cast<TTBItemNode*>(TCustomNodeList::Items(Index)); }
    // Binary search by key; stops at the first match it meets. Index is that match or the
    // insertion point.
    bool Find(const TTBCommandKey& Tag, int& Index) const;
    using TCustomNodeList::Find;
};

using TTBItemFilterEvent = std::function<void(TTBItemTree* Sender, QAction* Item, bool& Accept)>;

class TTBItemTree : public TCustomTree {
    WLX_TREE_CLASS(TTBItemTree)
    QWidget* MainMenu = nullptr;
    TTBItemFilterEvent OnFilterItem;

    // Builds the nodes from the actions of Toolbar (menus walked recursively) and the sorted list.
    void BuildFromToolbar(QWidget* Toolbar);
    // Binds the toolbar's items to their commands; a second call for the same toolbar does
    // nothing. Raises "Command not found: <tag>" or "Duplicate: <caption>".
    void RegisterToolbar(QToolBar* Toolbar);
    // Frees every item still bound to a node and clears the binding.
    void FreeUnplacedItems();

    // All nodes, sorted by key.
    TTBItemList* ItemList() { return &FItems; }
    TTBItemNode* ItemNodes(int Index) const { return FItems.Items(Index); }
    TTBItemNode* ItemRoot() const { return static_cast<TTBItemNode*>(Root()); }
    TTBItemNode* AddItemChild(TTBItemNode* Parent) { return static_cast<TTBItemNode*>(AddChild(Parent)); }
    const std::vector<QToolBar*>& Toolbars() const { return FToolbars; }

    std::unique_ptr<TCustomNodeList> CreateNodeList() override;
    TCustomNode* CreateRootNode() override;
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    const TExceptionClass& GetExceptionClass() const override;

protected:
    TTBItemTree() = default;

private:
    void Walk(TTBItemNode* Parent, const QList<QAction*>& Items);
    TTBItemList FItems;
    // The items walked so far: a command that stands in two menus is one command.
    QSet<const QAction*> FWalked;
    std::vector<QToolBar*> FToolbars;
};

// A new toolbar item for Node's command, owned by Form, on no toolbar yet, stored in Node.Item:
// a submenu command gives a drop-down button (a split button running the hidden first entry
// when the first entry is hidden), anything else an item that mirrors the command and runs it.
QAction* CreateToolbarItem(QObject* Form, TTBItemNode* Node, int Layout);
// Layout of every item of the toolbar: 0 icons only, 1 label to the right, 2 label below.
void SetToolbarLayout(QToolBar* Toolbar, int Layout);
// Re-applies the item styles of the toolbar's buttons (layout, drop-down modes); called after
// items were inserted or moved.
void UpdateToolbarButtons(QToolBar* Toolbar);

// ---- toolbar lists

// Qt's item list operations on a toolbar: insert at an index (at the end when the index is the
// count), move (remove first, then insert at the target index).
void InsertToolbarItem(QToolBar* Toolbar, int Index, QAction* Item);
void MoveToolbarItem(QToolBar* Toolbar, int From, int To);
// Form's toolbars whose Tag is 1, in the order of Form's children.
std::vector<QToolBar*> GetCustomizableToolbars(QMainWindow* Form);

// ---- docks and positions

struct TTBDock {
    const char* Name;
    Qt::ToolBarArea Area;
};
// dockLeft, dockTop, dockRight, dockBottom, in this order.
const std::vector<TTBDock>& ToolbarDocks();
// A dock's lock: toolbars in a dock that does not allow dragging cannot be moved. Kept on Form.
bool DockAllowDrag(QMainWindow* Form, const char* DockName);
void SetDockAllowDrag(QMainWindow* Form, const char* DockName, bool AllowDrag);

// Writes the position keys of every named toolbar of Form into a section named after it.
// Raises when a toolbar has no name.
void SaveToolbarPositions(QMainWindow* Form, TIniTree* Tree);
// Reads them back (see the header comment); a dock that does not allow dragging keeps its
// toolbars and takes none.
void LoadToolbarPositions(QMainWindow* Form, TIniTree* Tree);

// ---- the arrangement file

struct TToolbarArrangement {
    QMainWindow* Form = nullptr;
    // The command source (toolbarMainMenu).
    QWidget* MainMenu = nullptr;
    // toolbarBrowser: never freed by a load and never renamed.
    QToolBar* StandardToolbar = nullptr;
    // actionToolbarShowLabel (checkable); may be absent.
    QAction* ShowLabelAction = nullptr;
    // The launcher menu; may be absent (launcher lines are then skipped).
    const ITBLaunchers* Launchers = nullptr;
    TTBItemFilterEvent OnFilterItem;
    // Called for every user toolbar a load creates (popup menu, images).
    std::function<void(QToolBar* Toolbar)> OnToolbarCreated;
};

// The item lines and the Layout and Name keys of one toolbar.
void WriteToolbarItems(QToolBar* Toolbar, TIniTree* Tree, const ITBLaunchers* Launchers);
// The whole arrangement into Tree.
void SaveToolbarsToTree(const TToolbarArrangement& A, TIniTree* Tree);
// Replaces the arrangement by Tree's. Every toolbar is registered before any is emptied: when
// registering raises, the arrangement stays as it was. Item lines that name nothing known are
// skipped; a command stands at most once over all toolbars; launcher lines bind only to
// launcher nodes that exist and that the main menu holds.
void LoadToolbarsFromTree(const TToolbarArrangement& A, TIniTree* Tree);
// A load makes at most this many user toolbars; further toolbar sections of a file are skipped.
constexpr int MaxUserToolbars = 100;
