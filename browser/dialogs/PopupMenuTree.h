#pragma once
// The editable popup menus of the main window as trees of items, and their menu files
// (MenuExtContext.xml, MenuBrowserTab.xml in the data folder): UTF-16LE with a byte-order mark,
// XML 1.0, one tag a line indented two blanks a level, nested "item" elements each holding a
// "caption" and then an "action" (the command's name) before its child items.
//
// Kept in a namespace of their own: the menu framework of bookmarks/ has classes of the same
// names.

#include <QAction>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QByteArray;
class QMenu;
class QWidget;

namespace PopupMenus {

// Finds a command of the main window by its name; nil for a name that is none.
using TActionLookup = std::function<QAction*(const QString& Name)>;

class TMenuItemNode {
public:
    // Caption "-" marks a separator. A node with neither a command name nor "-" is a submenu
    // parent, the only kind that takes children.
    QString Caption;
    // The command's name as the file holds it; kept when no command of that name exists, so a
    // hand edit or a command of a newer version is not lost.
    QString ActionName;
    QPointer<QAction> Action;

    TMenuItemNode* Parent() const { return FParent; }
    int Count() const { return int(FChildren.size()); }
    TMenuItemNode* Child(int Index) const { return FChildren[size_t(Index)].get(); }
    int IndexOf(const TMenuItemNode* Child) const;
    TMenuItemNode* AddChild(int At = -1);
    std::unique_ptr<TMenuItemNode> Extract(int Index);
    void Insert(int At, std::unique_ptr<TMenuItemNode> Node);
    void Clear() { FChildren.clear(); }

    bool IsSeparator() const { return ActionName.isEmpty() && Caption == u"-"; }
    bool IsParent() const { return ActionName.isEmpty() && Caption != u"-"; }
    // A command name that names no command.
    bool IsUnknown() const { return !ActionName.isEmpty() && !Action; }
    // Takes the command and its caption (empty for nil).
    void SetAction(QAction* A);
    // Whether Other is this node or lies below it.
    bool Contains(const TMenuItemNode* Other) const;

private:
    TMenuItemNode* FParent = nullptr;
    std::vector<std::unique_ptr<TMenuItemNode>> FChildren;
};

// Where a move or insert puts a node relative to its target.
enum TMoveMode { mmBefore = 1, mmAfter = 2, mmLastChild = 4 };

// Whether MoveTo would move Node to Target by Mode, and InsertAt insert there: refused for the
// root, a target inside Node's own subtree, mmLastChild onto a node that is no parent, or a place
// that would nest an item deeper than a menu file may hold (MaxMenuDepth), so that every menu
// edited here reads back whole.
bool CanMoveTo(const TMenuItemNode& Root, const TMenuItemNode* Node, const TMenuItemNode* Target, TMoveMode Mode);
bool CanInsertAt(const TMenuItemNode& Root, const TMenuItemNode* Target, TMoveMode Mode);
// Moves Node before or after Target or into it as its last child; false, nothing moved, where
// CanMoveTo says no.
bool MoveTo(TMenuItemNode& Root, TMenuItemNode* Node, TMenuItemNode* Target, TMoveMode Mode);
// A new node at Target by Mode; nil where CanInsertAt says no.
TMenuItemNode* InsertAt(TMenuItemNode& Root, TMenuItemNode* Target, TMoveMode Mode);

// Reads a menu file into Root's children (Root is emptied first). Tolerant of hand edits:
// unknown elements are skipped with their contents, named entities are decoded, an action name
// that Find does not know is kept as unknown. Answers why the file is damaged, empty when it is
// whole: a file cut off inside an element, one the XML reader refuses, one without a menu
// element, submenus nested deeper than MaxMenuDepth or more than MaxMenuEntries entries (Root
// then holds what was read before the damage).
constexpr int MaxMenuEntries = 10000;
constexpr int MaxMenuDepth = 32;
QString ReadMenuFile(const QByteArray& Bytes, TMenuItemNode& Root, const TActionLookup& Find);
QByteArray WriteMenuFile(const TMenuItemNode& Root);
// The file, read when it exists; false when there is none or it cannot be opened. A damaged
// file (also one of more than a few megabytes) is read as far as it goes, and Damage (when
// given) says why; it is empty for a whole file.
bool LoadMenuFile(const QString& FileName, TMenuItemNode& Root, const TActionLookup& Find, QString* Damage = nullptr);
// Written to a temporary file and renamed over FileName.
void SaveMenuFile(const QString& FileName, const TMenuItemNode& Root);

// The menu's items as a tree (submenus, separators, commands).
void LoadFromMenu(QMenu* Menu, TMenuItemNode& Root);
// Replaces the menu's items by the tree's.
void ApplyToMenu(const TMenuItemNode& Root, QMenu* Menu);

// The editable menus of the main window: component name, title, file name.
struct TEditableMenu {
    const char16_t* MenuName;
    const char16_t* Title;
    const char16_t* FileName;
};
const std::vector<TEditableMenu>& EditableMenus();

// A menu file that was damaged: the menu's title, the file, why, and where its bytes are kept
// (the ".bad" copy, or the file itself when it could not be moved).
using TMenuFileDamaged =
    std::function<void(const QString& Title, const QString& FileName, const QString& Why, const QString& KeptAs)>;
// The start-up step: each editable menu of Window whose file the data folder holds takes its
// items from that file; a missing file leaves the menu as designed. A damaged file leaves the
// designed menu too: it is moved aside as ".bad" and OnDamaged tells of it.
void LoadPopupMenus(QWidget* Window, const QString& DataPath, const TActionLookup& Find,
                    const TMenuFileDamaged& OnDamaged = {});

}  // namespace PopupMenus
