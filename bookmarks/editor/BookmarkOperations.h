#pragma once
// The undoable operations of the bookmark editor on a bookmark tree: adding a bookmark, folder
// or separator, deleting a selection together with the aliases of what goes, recording a
// property change, and choosing the menu and toolbar folders. They work on the tree alone and
// tell the editor's view through the manager's ITreeOperationView.

#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/TreeOperations.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// One row of the delete confirmation: a bookmark whose aliases go with it.
struct TDelItemRow {
    QString Caption;
    QString URL;
    int AliasCount = 0;
};

// Answers true when the node is to be kept (the property dialog's OK).
using TBookmarkItemDialog = std::function<bool(TBaseBookmarkNode* Node)>;
// Answers true when the listed bookmarks and their aliases may go.
using TDeleteConfirm = std::function<bool(const std::vector<TDelItemRow>& Rows)>;

// The three special folders (menu, new-item, toolbar) as one undoable change. The public
// Execute changes the menu and the toolbar folder; a delete's nested reset changes any.
class TBookmarkOperation_SpecialFolder : public TTreeOperation {
public:
    using TTreeOperation::TTreeOperation;
    uint8_t GetKind() const override { return okEdit; }
    void Redo() override { Swap(); }
    void Undo() override { Swap(); }

    // False when both equal the current folders. Otherwise sets them, pushes when there is a
    // manager, and answers true. Absent means the root, unless that is the current value
    // (a file without that mark): then it stays absent.
    bool Execute(TBookmarkRootNode* ARoot, TBookmarkFolderNode* MenuFolder, TBookmarkFolderNode* ToolbarFolder);
    // Sets all three (kinds 0, 1, 2) exactly as given; false when nothing changes. Never pushes.
    bool SetAll(TBookmarkRootNode* ARoot, const std::array<TBookmarkFolderNode*, 3>& Folders);

    TBookmarkRootNode* Root = nullptr;
    std::array<TBookmarkFolderNode*, 3> OldFolders{};

private:
    void Swap();
};

class TBookmarkOperation_Add : public TTreeOperation {
public:
    using TTreeOperation::TTreeOperation;
    uint8_t GetKind() const override { return okCopy; }
    TCustomNodeArray GetNodes() const override { return AddedNodes; }
    void Redo() override;
    void Undo() override;

    // The place of a new node at Target: first below a folder that is open (or the root), else
    // right after Target.
    static TNodeAttachMode PlacementMode(const TBaseBookmarkNode* Target);

    // Adds a node of Kind (ntItem, ntFolder, ntSeparator) at Target by the placement rule,
    // focuses it and runs Dialog on it. OK pushes and answers true; Cancel takes the node out
    // again and gives the focus back to Target.
    bool ExecuteAtFocus(TBaseBookmarkNode* ATarget, int Kind, const TBookmarkItemDialog& Dialog);
    // A new bookmark, first inside Folder (absent: the root), not pushed: the caller fills it
    // and calls Commit.
    TBookmarkItemNode* AddToFolder(TBookmarkFolderNode* Folder);
    // A new node of Kind at Target with Mode, not pushed.
    TBaseBookmarkNode* AddAt(TBaseBookmarkNode* ATarget, TNodeAttachMode AMode, int Kind);
    void Commit() { Push(); }

    int NodeKind = ntItem;
    TNodeAttachMode Mode = amAddChildFirst;
    TBaseBookmarkNode* Target = nullptr;
    TCustomNodeArray AddedNodes;

private:
    TBaseBookmarkNode* Perform();
    TDetachedNodes FDetached;
};

class TBookmarkOperation_Delete : public TTreeOperation_Delete {
public:
    using TTreeOperation_Delete::TTreeOperation_Delete;
    ~TBookmarkOperation_Delete() override;
    void Redo() override;
    void Undo() override;

    // Deletes Selected (the view's selection) with the aliases of every bookmark that goes.
    // When aliases outside the selection would go too, Confirm is asked with one row per such
    // bookmark; Cancel leaves the tree as it was. Answers true when deleted and pushed.
    bool Execute(TBookmarkRootNode* ARoot, const TCustomNodeArray& Selected, const TDeleteConfirm& Confirm);

    // The rows the confirmation would list for Selected; Set gets every node that would go.
    static std::vector<TDelItemRow> ConfirmRows(TBookmarkMenuTree* Tree, const TCustomNodeArray& Selected);

    TBookmarkRootNode* Root = nullptr;
    std::unique_ptr<TBookmarkOperation_SpecialFolder> FolderReset;

private:
    void Perform();
    TCustomNodeArray FSelected;
};

class TBookmarkOperation_Edit : public TTreeOperation_Edit {
public:
    using TTreeOperation_Edit::TTreeOperation_Edit;

    // Saves the state of Node (an alias: its bookmark) and pushes at once; the caller changes
    // the node afterwards.
    void RecordAndPush(TBaseBookmarkNode* ANode);
    // Saves the state and runs Dialog; OK pushes and answers true, Cancel puts the saved state
    // back.
    bool ExecuteDialog(TBaseBookmarkNode* ANode, const TBookmarkItemDialog& Dialog);

    // The node a property edit works on: an alias stands for its bookmark.
    static TBaseBookmarkNode* EditTarget(TBaseBookmarkNode* Node);

protected:
    QByteArray SaveState(const TCustomNode* ANode) const override;
    void LoadState(TCustomNode* ANode, const QByteArray& State) const override;
};

// Every field of a bookmark node as bytes (the file payload, then what only memory keeps) and
// back; the open state of a folder is left as it is.
QByteArray SaveBookmarkNodeState(const TBaseBookmarkNode* Node);
void LoadBookmarkNodeState(TBaseBookmarkNode* Node, const QByteArray& State);

// Hooks a copy operation of a bookmark tree up: every copied bookmark gets a new id of its own
// (-1, so aliases are never found for two bookmarks), and every copied alias is bound to the
// bookmark its id names.
void PrepareBookmarkCopy(TTreeOperation_Copy& Op);
// Hooks a move of a bookmark tree up: the root learns beforehand which special folders the
// moved nodes lie in (MoveFlags), which the manager's report then passes on.
void PrepareBookmarkMove(TTreeOperation_Move& Op, TBookmarkRootNode* Root);
