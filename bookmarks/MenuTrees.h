#pragma once
// The menu model: a tree whose nodes each become one menu item (caption, image, children as a
// submenu), and the bookkeeping trees that remember which menu item a menu creator made for
// which node. The bookmark, launcher and bookmark-file history trees derive from these classes.
// Everything here is a pure model on the main thread; menu items are held as QPointer, so an
// item that its menu has already destroyed reads as absent instead of dangling.

#include "Common/Trees.h"

#include <QAction>
#include <QPointer>
#include <array>
#include <vector>

WLX_EXCEPTION(EBaseMenuNode, ECustomNode);
WLX_EXCEPTION(EBaseMenuTree, ECustomTree);

// Node type codes shared by every menu tree and by the menu creators' item kinds.
enum : uint8_t {
    ntPlain = 0,
    ntFolder = 1,
    ntSeparator = 3,
    ntItem = 5,
    ntAlias = 6,
};

class TBaseMenuNode : public TCustomNode {
    WLX_NODE_CLASS(TBaseMenuNode)
public:
    // The framework's class ID: the node type and $7F.
    int32_t GetClassID() const override { return GetNodeType() & 0x7F; }
    const TExceptionClass& GetExceptionClass() const override;
    // Copies the image indexes of kinds 0, 1, 3 and 2 and the caption through the setters (so
    // a node that routes them elsewhere, such as an alias, routes the copy); never from a root.
    void Assign(const TCustomNode* Source) override;
    // Four Int32 image indexes (kinds 0-3), then the caption as a wide string.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;

    virtual int32_t GetImageIndex(int Kind) const;
    virtual uint8_t GetNodeType() const { return ntPlain; }
    virtual QString GetCaption() const { return FCaption; }
    virtual void SetImageIndex(int Kind, int32_t Value);
    virtual void SetCaption(const QString& Value) { FCaption = Value; }

    TBaseMenuNode* GetChild(int Index) const { return static_cast<TBaseMenuNode*>(Children(Index)); }
    TBaseMenuNode* GetParentNode() const { return dynamic_cast<TBaseMenuNode*>(Parent()); }

protected:
    TBaseMenuNode() = default;

private:
    std::array<int32_t, 4> FImageIndex{{0, 0, 0, 0}};
    QString FCaption;
};

class TBaseMenuTree : public TCustomTree {
    WLX_TREE_CLASS(TBaseMenuTree)
public:
    const TExceptionClass& GetExceptionClass() const override;
    TCustomNode* NodeFactory(TCustomNode* Parent) override;

    TBaseMenuNode* AddMenuChild(TBaseMenuNode* Parent, void* Data = nullptr)
    {
        return static_cast<TBaseMenuNode*>(AddChild(Parent, Data));
    }
    TBaseMenuNode* GetMenuNode(int Index) { return static_cast<TBaseMenuNode*>(GetNode(Index)); }
    TBaseMenuNode* GetRootNode() const { return static_cast<TBaseMenuNode*>(Root()); }

protected:
    TBaseMenuTree() = default;
};

// ---------------------------------------------------------------------------------------------
// Item bookkeeping: one node per created menu item, mirroring the menu.

class TMenuItemNodeList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TMenuItemNodeList)
};

class TMenuItemNode : public TCustomNode {
    WLX_NODE_CLASS(TMenuItemNode)
public:
    std::unique_ptr<TCustomNodeList> CreateChildList() override;
    // The menu item this node stands for; absent once the menu destroyed it.
    QPointer<QAction> Item;

protected:
    TMenuItemNode() = default;
};

class TMenuItemTree : public TCustomTree {
    WLX_TREE_CLASS(TMenuItemTree)
public:
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    TMenuItemNode* AddItem(TMenuItemNode* Parent, QAction* Item);
    // The item held by the node at a flat (pre-order) index.
    QAction* GetMenuItem(int Index);
    // The node that holds Item; absent when none does.
    TMenuItemNode* FindNode(const QAction* Item);
    TMenuItemNode* GetRootNode() const { return static_cast<TMenuItemNode*>(Root()); }

protected:
    TMenuItemTree() = default;
};

// The items of one build step: those held by Node's children from Start on, in order.
class TMenuItemList {
public:
    TMenuItemList(const TMenuItemNode* Node, int Start);
    QAction* GetItem(int Index) const { return FItems.at(size_t(Index)); }
    int Count() const { return int(FItems.size()); }

private:
    std::vector<QPointer<QAction>> FItems;
};

// The toolbar variant: toolbar items are actions as well, so it shares the bookkeeping.
class TTBMenuItemNode : public TMenuItemNode {
    WLX_NODE_CLASS(TTBMenuItemNode)
protected:
    TTBMenuItemNode() = default;
};

class TTBMenuItemTree : public TMenuItemTree {
    WLX_TREE_CLASS(TTBMenuItemTree)
public:
    TCustomNode* NodeFactory(TCustomNode* Parent) override;

protected:
    TTBMenuItemTree() = default;
};

class TTBMenuItemList : public TMenuItemList {
public:
    using TMenuItemList::TMenuItemList;
};
