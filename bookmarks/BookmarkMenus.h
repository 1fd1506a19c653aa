#pragma once
// The bookmark menu: owns the browser's bookmark tree (the file the bookmark editor edits) and
// shows it as a menu. The menu shows a copy of the menu folder's contents, never the tree
// itself; every copy node remembers the bookmark-tree node it was made from, and the menu is
// rebuilt after every structural change of the tree, so a choice in the menu always reaches the
// node it shows. The copy is made as far as the menu has been opened: a level is copied when it
// is shown, so a large file costs only what is shown. Link-bar drop-downs show bookmark-tree nodes
// directly.
//
// Files: ".xml", ".htm" and ".html" (in any letter case) are XBEL, every other extension the
// binary tree stream. A file that fails to load is never written over: the menu marks it not
// loaded and SaveToFile skips it; the first save over an existing file keeps its old bytes as
// FileName + ".bak".

#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/MenuCreators.h"

#include <QSet>
#include <exception>
#include <unordered_map>

class TBookmarkSourceTree;

class TTBBookmarkMenu : public TTBMenuCreator {
    Q_OBJECT
public:
    using TBookmarkSelectedEvent =
        std::function<void(TBaseMenuCreator* Sender, TBookmarkItemNode* Node, bool& Visited, bool& Modified)>;
    using TTBCreatedToolbarMenuItemsEvent = std::function<void(TBaseMenuCreator* Sender, const std::vector<TTBCustomItem*>& Menus)>;

    explicit TTBBookmarkMenu(QObject* Owner = nullptr);
    ~TTBBookmarkMenu() override;
    QString ClassName() const override { return QStringLiteral("TTBBookmarkMenu"); }

    int MaxWidth = 300;
    // Gets the bookmark-tree node (never a menu copy), so the data built from it carries the
    // bookmark's page options and those inherited from its folders.
    TBookmarkSelectedEvent OnSelected;
    TTBCreatedToolbarMenuItemsEvent OnCreatedToolbarMenuItems;

    TBaseMenuTree* GetFoundationTree() override;
    void PrepareSubItems(TCustomNode* Node) override;
    bool HasSubItems(TBaseMenuNode* Node) override;
    TBookmarkMenuTree* GetTree() override;
    TBookmarkMenuTree* MenuCopy() const;
    void ItemClick(TTBCustomItem* Sender) override;
    void LoadFromFile(const QString& FileName) override;
    // The same, answering the file's bytes as it read them, for a caller that checks them.
    void LoadFromFile(const QString& FileName, QByteArray& Bytes);
    void LoadFromStream(TStream* Stream) override;
    // Skips (answering false) a file whose load failed; see the header comment.
    void SaveToFile(const QString& FileName) override;
    bool SaveBookmarkFile(const QString& FileName);
    void SaveToStream(TStream* Stream) override;

    // Node is a menu copy node or a bookmark-tree node; OnSelected gets the bookmark behind it.
    // Answers that bookmark when OnSelected reported it visited.
    TBookmarkItemNode* DoSelected(TBaseBookmarkNode* Node);
    // The click handler of a link-bar folder button: fills its drop-down once.
    void FillLinkBarSubmenu(TTBCustomItem* Sender);

    // The bookmark-tree node a menu copy node stands for; a tree node is its own. Absent for a
    // node of neither tree, and for copy nodes while the tree has changed since the last build.
    TBaseBookmarkNode* SourceNode(TCustomNode* Node) const;
    // The file whose last load failed (empty when none): SaveToFile never writes it.
    QString NotLoadedFile() const { return FNotLoadedFile; }

    // A bookmark file read and parsed into a tree of its own, apart from any menu: ReadFile
    // touches nothing but the file and the new tree, so it may run on another thread; the menu
    // takes the result on its own thread with TakeFile.
    struct TFileRead {
        TFileRead();
        ~TFileRead();
        QString FileName;
        QByteArray Bytes;                            // the file as it was read
        std::unique_ptr<TBookmarkSourceTree> Tree;   // absent when the file could not be read
        std::exception_ptr Error;                    // what the read raised
        TBookmarkMenuTree* ReadTree() const;         // Tree as the tree type others know
    };
    static std::unique_ptr<TFileRead> ReadFile(const QString& FileName);
    // What LoadFromFile does once it has read the file: the read tree replaces the menu's (with
    // the special-folder events and the menu's rebuild); a read that failed keeps the current
    // tree, marks the file not loaded and raises its error.
    void TakeFile(std::unique_ptr<TFileRead> Read);

private:
    TBaseBookmarkNode* CopyNode(TBaseBookmarkNode* Source, TCustomNode* CopyParent);
    void CopyChildren(TCustomNode* Source, TCustomNode* CopyParent);
    void LoadTree(TStream* Stream, bool XBEL);
    void ReplaceTree(std::unique_ptr<TBookmarkSourceTree> Tree);
    void SourceChanged();
    void InvalidateSources();
    // The look of a menu item: what its bookmark shows, cut to MaxWidth; a top-level folder
    // that holds nothing is hidden.
    void PrepareLevelItem(TTBCustomItem* Item, TBaseMenuNode* Node, bool TopLevel, TCaptionCutter& Cutter) override;
    bool IsNotLoaded(const QString& FileName) const;
    bool TreeHolds(const TCustomNode* Node);

    std::unique_ptr<TBookmarkSourceTree> FTree;
    std::unique_ptr<TBookmarkMenuTree> FCopy;
    std::unordered_map<const TCustomNode*, TBaseBookmarkNode*> FSources;  // copy -> tree node
    std::vector<QPointer<TTBCustomItem>> FLinkBarItems;  // drop-down items holding tree nodes
    uint64_t FGeneration = 0;  // counts structural changes and tree replacements
    bool FCopyValid = false;   // the copy's source links hold: no structural change since
    bool FCopying = false;     // the copy is being made (its own change reports are ignored)
    bool FRebuildQueued = false;
    QString FNotLoadedFile;
    QSet<QString> FBackedUp;   // files whose old bytes this session has kept already
};
