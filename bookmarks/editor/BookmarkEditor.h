#pragma once
// The bookmark editor: the bookmark tree in a seven-column tree view with an undo history,
// docked in the side bar's bookmark page (or standing alone), with its commands in a popup
// menu and two hidden menus, sorting by the header, in-place renaming, cut, copy and paste and
// drag and drop inside the tree and with other programs. Every change of the tree is an
// undoable operation (BookmarkOperations.h); the view follows through model signals.

#include "bookmarks/BookmarkMenus.h"
#include "bookmarks/editor/BookmarkEditorHost.h"
#include "bookmarks/editor/BookmarkFind.h"
#include "bookmarks/editor/BookmarkOperations.h"
#include "platform/VirtualTree.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QTimer;
class QToolButton;
class QTreeWidget;
class TBookmarkTitleFetcher;
class TformBookmarkEdit;

// Where a drop lands relative to the row under it.
enum TBookmarkDropPosition { dpNowhere, dpAbove, dpOnItem, dpBelow };

// The editor's tree view: the drop position is worked out from the pointer, and drops are
// handed to the editor, which reports no drop effect back.
class TBookmarkTreeView : public TVirtualStringTree {
    Q_OBJECT
public:
    explicit TBookmarkTreeView(TformBookmarkEdit* Editor, QWidget* Parent);
    // Above the upper fifth of a row, below its lower fifth, else on it (at most 12 pixels).
    static TBookmarkDropPosition PositionIn(const QRect& Row, const QPoint& Pos);
    bool IsEditing() const { return state() == EditingState; }
    // A key the tree takes for itself before any window shortcut sees it (its rename, copy,
    // paste, undo and find), while no row is being renamed.
    bool TakesKey(const QKeyEvent& Key) const;

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void startDrag(Qt::DropActions Actions) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TformBookmarkEdit* FEditor;
};

class TformBookmarkEdit : public QWidget, public ITreeOperationView, public IVirtualTreeSource {
    Q_OBJECT
public:
    TformBookmarkEdit(IBookmarkEditorHost* Host, QWidget* Parent = nullptr);
    ~TformBookmarkEdit() override;

    // Binds the editor to the menu's tree; the undo history starts empty.
    void ShowEditor(TTBBookmarkMenu* Menu);
    // Lets go of the tree (before the menu that owns it goes).
    void Unbind();
    void SetFileName(const QString& Name) { FFileName = Name; }
    QString FileName() const { return FFileName; }
    // Saves through the host; SaveAs writes to a file chosen in the save dialog, which becomes
    // the bookmark file. A file that could not be read at start is not written: the first
    // save says so and offers another file.
    bool SaveBookmarks(bool SaveAs);
    // The question whether to save a session's bookmarks to another file, FileName having been
    // unreadable at start; true for Yes.
    bool AskSaveElsewhere(const QString& FileName);
    static QString UnreadableFileText(const QString& FileName);
    // Saves the current file, then switches to a file chosen in the open dialog.
    void LoadFromFile();
    // Undone or new changes since the last save, or a sort or an alias since then.
    bool IsModified() const;
    void MarkSaved(bool Value = true);
    // A change outside the undo history (a favicon, a sort) that the next save must write.
    void MarkDirty() { FDirty = true; }
    void AddBookmark(const QString& Caption, const QString& URL);
    void EditBookmarkProperties(TBaseBookmarkNode* Node);
    void RenameBookmark(TBaseBookmarkNode* Node, const QString& Caption);
    // The delete command on Node's row alone (the selection becomes that row), with its
    // question; nothing when Node has no row in the tree.
    void DeleteRowOf(TBaseBookmarkNode* Node);
    // Single click or double click opens a bookmark row; flips between them.
    void UpdateOpenOnClick();
    bool OpenOnSingleClick() const { return FSingleClick; }
    TBookmarkItemNode* DraggedItem() const { return FDraggedItem; }

    // "秒", "分", "時間", "日" and "前" texts of a visit Time seen at Now.
    static QString FormatVisitAge(TDateTime Time, TDateTime Now);
    static QString FormatVisitAge(TDateTime Time);

    // --- parts
    TBookmarkTreeView* vtBookmark = nullptr;
    QToolButton* btnBookmarkAdd = nullptr;
    QLabel* labelBookmarkSearch = nullptr;
    QLineEdit* editBookmarkQuery = nullptr;
    QMenu* pmenuBookmark = nullptr;
    QMenu* mitemEdit = nullptr;
    QMenu* mitemView = nullptr;
    QAction* Action(const QString& Name) const;
    const std::vector<QAction*>& Actions() const { return FActions; }
    TTreeOperationManager* Manager() const { return FManager.get(); }
    TBookmarkMenuTree* Tree() const { return FTree; }

    // --- view state
    TBaseBookmarkNode* NodeAt(const QModelIndex& Index) const;
    TBaseBookmarkNode* FocusedNode() const;
    // Node's row, the rows of its folders made first; invalid when Node is not in the tree.
    QModelIndex RowOf(TCustomNode* Node) const;
    // The selected nodes in view order.
    TCustomNodeArray SelectedNodes() const;
    // The text of a cell as the view shows it.
    QString CellText(TBaseBookmarkNode* Node, int Column) const;
    QString HintText(TBaseBookmarkNode* Node) const;
    // Header sort: a click on Column, with Shift or without.
    void HeaderClick(int Column, bool Shift);
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDescending; }
    void FitColumns();

    // --- commands (BookmarkEditorCommands.cpp)
    void UpdateActions();
    void AddAtFocus(int Kind);
    void DeleteSelection();
    void DeleteNodes(const TCustomNodeArray& Nodes);
    void MakeAlias();
    void ToggleSpecialFolder(int Kind);
    void ToggleOutline();
    void CopyText(bool WithName);
    void OpenSelected();
    void OpenExternal();
    void CreateShortCut();
    void Download();
    void EditProperty();
    void SetupKeyword();
    void Undo();
    void Redo();

    // --- clipboard and drag and drop (BookmarkEditorDrag.cpp)
    void Cut();
    void Copy();
    void Paste();
    bool HasMarks() const { return !FMarks.empty(); }
    // The data of dragged or copied rows: the own format, and the URLs of bookmarks and aliases.
    QMimeData* CreateData(const TCustomNodeArray& Nodes) const;
    // Whether Data may drop on Target (the own rows never on themselves or their subtree).
    bool DropAllowed(const QMimeData* Data, TBaseBookmarkNode* Target, TBookmarkDropPosition Position) const;
    // Drops Data at Target; Move moves own rows, otherwise they are copied. Answers whether the
    // tree changed. The drag source is told no drop happened in any case.
    bool DropData(const QMimeData* Data, TBaseBookmarkNode* Target, TBookmarkDropPosition Position, bool Move);
    // The insert mode of a drop at Target.
    TNodeAttachMode DropMode(TBaseBookmarkNode* Target, TBookmarkDropPosition Position) const;
    void DragStarted(TBaseBookmarkNode* Node);
    void DragEnded() { FDraggedItem = nullptr; }

    // The property dialog of a node (the window sets it to RunBookmarkItemDialog); while it is
    // not set, adding renames in place and the property command says there is none.
    static std::function<bool(QWidget* Parent, TBookmarkMenuTree* Tree, TBaseBookmarkNode* Node)> ShowBookmarkItemDialog;
    // The program's property dialog, its keyword editor keeping its settings in the options of
    // the editor (Parent) that asks.
    static bool RunBookmarkItemDialog(QWidget* Parent, TBookmarkMenuTree* Tree, TBaseBookmarkNode* Node);

    // --- searches, page titles and the file's properties (BookmarkEditorTools.cpp)
    // The find dialog, then a search forwards; find next and previous from the focused row.
    void Find();
    void FindNext(bool Backwards);
    // Restarts the query's delay; RunQuery shows the matches in place of the tree, or brings the
    // tree back for an empty query.
    void QueryChanged();
    void RunQuery();
    bool QueryShown() const;
    // Fetches the pages' titles of the selected bookmarks (aliases as their bookmarks).
    void FetchTitles();
    // The failures of the title run that just ended, in one box.
    void ReportTitleFailures();
    TBookmarkTitleFetcher* TitleFetcher() const { return FTitles.get(); }
    void ShowFileProperties();
    TBookmarkFindSettings& FindSettings() { return FFind; }
    QTreeWidget* vtBookmarkQuery = nullptr;
    QTimer* QueryTimer = nullptr;

private:
    friend class TBookmarkTreeView;
    // ITreeOperationView
    void BeginViewUpdate() override;
    void EndViewUpdate() override;
    void NodeInserted(TCustomNode* Node) override;
    void NodeRemoved(TCustomNode* Parent, TCustomNode* Node) override;
    void NodeChanged(TCustomNode* Node) override;
    void ClearSelection() override;
    void SelectNode(TCustomNode* Node) override;
    void FocusNode(TCustomNode* Node) override;
    // IVirtualTreeSource
    PVirtualNode RootNode() const override;
    int NodeChildCount(PVirtualNode Node) const override;
    PVirtualNode NodeChild(PVirtualNode Node, int Index) const override;

    void BuildView();
    void BuildQuery();
    void BuildActions();
    void BuildMenus();
    void BindModelEvents();
    void RebuildView();
    void ExpandStored(const QModelIndex& Parent);
    // Makes Row the current row and scrolls it into view; the folders opened on the way keep
    // their stored state.
    void FocusRow(const QModelIndex& Row);
    void OperationDone(TTreeOperation* Op, bool IsUndo);
    void RowActivated(const QModelIndex& Index, bool DoubleClick);
    void NewText(TBaseBookmarkNode* Node, int Column, const QString& Text);
    int ImageIndex(TBaseBookmarkNode* Node, bool Expanded) const;
    TBaseBookmarkNode* EditOrFocus() const;
    void TakeFocusAfterAdd(TBaseBookmarkNode* Node);
    void ParkShortcuts();
    void RestoreShortcuts();
    bool Editing() const;
    void ClearMarks();
    friend class TBookmarkEditDelegate;

    TBookmarkFindSettings FFind;
    std::unique_ptr<TBookmarkTitleFetcher> FTitles;
    IBookmarkEditorHost* FHost;
    TTBBookmarkMenu* FMenu = nullptr;
    TBookmarkMenuTree* FTree = nullptr;
    TBookmarkRootNode* FRoot = nullptr;
    std::unique_ptr<TTreeOperationManager> FManager;
    QString FFileName;
    bool FDirty = false;
    bool FUnreadableTold = false;
    // The last save failure the user was told of in a box; each kind is told once.
    QString FSaveFailureTold;
    void TellSaveFailure(const QString& Error);
    bool FShowingRow = false;
    QStringList FTitleFailures;
    // The bookmark whose property dialog is open, and a fetched title of it that waits for the
    // dialog to end, to become the caption with an undo entry of its own.
    TBaseBookmarkNode* FDialogNode = nullptr;
    std::optional<QString> FHeldTitle;
    // Bits 1 << kind of the special folders (0 menu, 2 link bar) that nodes left during the
    // operation under way.
    uint8_t FLeftSpecial = 0;
    bool FSingleClick = false;
    int FSortColumn = -1;
    bool FSortDescending = false;
    bool FFitting = false;
    int FUpdateDepth = 0;
    int FImageCount = 0;
    std::vector<QAction*> FActions;
    std::map<QAction*, QList<QKeySequence>> FParked;
    TCustomNodeArray FMarks;
    bool FMarksCut = false;
    bool FDragIsBookmark = false;
    QString FDragTitle;
    QString FDragURL;
    TBookmarkItemNode* FDraggedItem = nullptr;
};

// The own clipboard format: node identities of this process.
extern const QString BookmarkNodesMimeType;
// The address and title of a link dropped from outside (text/x-moz-url, a link of text/html,
// text/uri-list, a text that is one address); false when the data holds none.
bool ReadDroppedLink(const QMimeData* Data, QString& URL, QString& Title);
// The same from the raw bytes of the formats (a fuzzer feeds them).
bool ReadDroppedLinkBytes(const QByteArray& MozURL, const QByteArray& Html, const QByteArray& UriList,
                          const QByteArray& Text, QString& URL, QString& Title);
// Whether FileName is a Netscape bookmark file (by its name or its first line), which the
// editor does not open.
bool IsNetscapeBookmarkFile(const QString& FileName);
// The save dialog of a bookmark file, which offers XBEL only: the chosen name gets the ".xml"
// of that filter when it has another extension or none, so the file is written as XBEL (the
// extension decides the form). Empty when the dialog was cancelled.
QString AskXBELSaveFileName(QWidget* Parent, const QString& Dir);
// A freedesktop link entry for a bookmark: every value on one line.
QByteArray DesktopLinkEntry(const QString& Name, const QString& URL);
