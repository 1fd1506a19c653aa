#pragma once
// Folder menus: a disk folder scanned into a tree (one node per file or folder, each keeping the
// directory entry it was found with) and shown as a menu whose submenus fill on first opening.
// The scripts menu of the main window is one. Symbolic links to folders are not followed (a
// link back up the tree would make the scan endless); they are left out of the tree.
//
// Qt has one item type for menus and tool bars, so the menu-item and the toolbar-item variant of
// the tree are one class.

#include "bookmarks/MenuCreators.h"
#include "RUV/RuvFileUtils.h"

#include <QDateTime>

// The directory entry of a file or folder, as the system's find-data record keeps it (the
// attribute bits are those of RUV/RuvFileUtils.h).
struct TWin32FindData {
    uint32_t FileAttributes = 0;
    QDateTime CreationTime;
    QDateTime LastAccessTime;
    QDateTime LastWriteTime;
    int64_t FileSize = 0;
    QString FileName;           // the long name
    QString AlternateFileName;  // the short name: none here
    bool IsFolder() const { return FileAttributes & FILE_ATTRIBUTE_DIRECTORY; }
};

class TFindDataNode : public TCustomNode {
    WLX_NODE_CLASS(TFindDataNode)
public:
    TWin32FindData FindData;

protected:
    TFindDataNode() = default;
};

class TFindDataFolderNode : public TFindDataNode {
    WLX_NODE_CLASS(TFindDataFolderNode)
public:
    int32_t GetClassID() const override { return 0; }

protected:
    TFindDataFolderNode() = default;
};

class TFindDataFileNode : public TFindDataNode {
    WLX_NODE_CLASS(TFindDataFileNode)
public:
    int32_t GetClassID() const override { return 1; }

protected:
    TFindDataFileNode() = default;
};

class TFindDataTree : public TCustomTree {
    WLX_TREE_CLASS(TFindDataTree)
public:
    using TFilterEvent = std::function<void(TFindDataTree* Sender, const QString& Path, const TWin32FindData& FindData, bool& Accept)>;
    using TFilterProc = void (*)(TFindDataTree* Tree, const QString& Path, const TWin32FindData& FindData, bool& Accept);

    ~TFindDataTree() override;

    // Given to the items of files and of empty folders.
    TTBCustomItem::TClickEvent OnClick;
    std::function<void(TFindDataTree* Sender, TFindDataNode* Node, TTBCustomItem*& Item)> OnCreateMenuItem;
    TFilterEvent OnFilter;
    std::function<void(TFindDataTree* Sender, TTBCustomItem* Item, TFindDataNode* Node)> OnCreatedMenuItem;
    // Used when OnFilter is not set.
    TFilterProc FilterProc = nullptr;
    // The scanned folder, ending in "/".
    QString BaseFolder;

    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    void Clear() override;

    // Scans Path into the tree (emptied first): folders before files, each group by name
    // without regard to case. A folder that cannot be read adds nothing.
    void ScanFolder(const QString& Path);
    // BaseFolder and the names down to Node joined by "/"; a folder's path ends in "/".
    QString GetFullPath(const TCustomNode* Node) const;
    TFindDataNode* GetFindNode(int Index) { return static_cast<TFindDataNode*>(GetNode(Index)); }
    TFindDataNode* AddNode(TFindDataNode* Parent, int32_t ClassID);
    const TWin32FindData& GetFindData(const TFindDataNode* Node) const { return Node->FindData; }

    virtual TTBCustomItem* CreateMenuItem(TFindDataNode* Node, QObject* Owner);
    // Path is the folder being scanned, not the entry's own path.
    virtual bool DoFilter(const QString& Path, const TWin32FindData& FindData);
    virtual void DoCreatedMenuItem(TTBCustomItem* Item, TFindDataNode* Node);
    // Target: a menu or bar (the root's children go into it) or a submenu item (its node's
    // children go into its menu, once). Any other object raises.
    virtual void BuildMenu(QObject* Target);

protected:
    TFindDataTree() = default;

private:
    void ScanInto(const QString& Folder, TCustomNode* Parent);
    // Items made before a clear hold no node any more and run nothing.
    void DetachItems();
    std::vector<QPointer<TTBCustomItem>> FItems;
};

using TTBFindDataTree = TFindDataTree;
