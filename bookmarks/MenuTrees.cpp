/*
 * Holds two families of trees: the stored menu tree, whose nodes carry a caption and image
 * indexes, and the item trees, which mirror built menus and point to their actions without owning
 * them. A creator reads the first and records its items in the second through AddItem.
 */
#include "bookmarks/MenuTrees.h"

#include "RUV/RuvClasses.h"

WLX_DEFINE_NODE_CLASS(TBaseMenuNode, TCustomNode)
WLX_DEFINE_TREE_CLASS(TBaseMenuTree, TCustomTree)
WLX_DEFINE_NODE_CLASS(TMenuItemNode, TCustomNode)
WLX_DEFINE_TREE_CLASS(TMenuItemTree, TCustomTree)
WLX_DEFINE_NODE_CLASS(TTBMenuItemNode, TMenuItemNode)
WLX_DEFINE_TREE_CLASS(TTBMenuItemTree, TMenuItemTree)

namespace {
// Exists for its side effect: the initialiser registers the tree and node pair at program start.
const bool MenuClassesRegistered = [] {
    RegisterNodeClass<TBaseMenuTree, TBaseMenuNode>();
    return true;
}();
}  // namespace

const TExceptionClass& TBaseMenuNode::GetExceptionClass() const
{
    return ExceptionClassOf<EBaseMenuNode>();
}

void TBaseMenuNode::Assign(const TCustomNode* Source)
{
    const auto* S = dynamic_cast<const TBaseMenuNode*>(Source);
    // A root or a node of another class leaves this node unchanged.
    if (!S || S->IsRoot())
        return;
    for (int Kind : {0, 1, 3, 2})
        SetImageIndex(Kind, S->GetImageIndex(Kind));
    SetCaption(S->GetCaption());
}

int32_t TBaseMenuNode::GetImageIndex(int Kind) const
{
    // Kinds outside 0 to 3 answer -1, which menu items show as no icon.
    return Kind >= 0 && Kind < 4 ? FImageIndex[size_t(Kind)] : -1;
}

void TBaseMenuNode::SetImageIndex(int Kind, int32_t Value)
{
    if (Kind >= 0 && Kind < 4)
        FImageIndex[size_t(Kind)] = Value;
}

void TBaseMenuNode::LoadFromStream(TStream* Stream)
{
    // The image indexes come before the caption, in the order SaveToStream writes them; change
    // both together or saved data no longer reads.
    for (int32_t& Index : FImageIndex)
        Index = StreamReadInteger(Stream);
    FCaption = StreamReadWideString(Stream);
}

void TBaseMenuNode::SaveToStream(TStream* Stream) const
{
    for (int32_t Index : FImageIndex)
        StreamWriteInteger(Stream, Index);
    StreamWriteWideString(Stream, FCaption);
}

const TExceptionClass& TBaseMenuTree::GetExceptionClass() const
{
    return ExceptionClassOf<EBaseMenuTree>();
}

TCustomNode* TBaseMenuTree::NodeFactory(TCustomNode* Parent)
{
    return TCustomNode::NewContainer<TBaseMenuNode>(Parent);
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TCustomNodeList> TMenuItemNode::CreateChildList()
{
    return std::make_unique<TMenuItemNodeList>();
}

TCustomNode* TMenuItemTree::NodeFactory(TCustomNode* Parent)
{
    return TCustomNode::NewContainer<TMenuItemNode>(Parent);
}

TCustomNode* TTBMenuItemTree::NodeFactory(TCustomNode* Parent)
{
    return TCustomNode::NewContainer<TTBMenuItemNode>(Parent);
}

TMenuItemNode* TMenuItemTree::AddItem(TMenuItemNode* Parent, QAction* Item)
{
    auto* Node = static_cast<TMenuItemNode*>(AddChild(Parent));
    Node->Item = Item;
    return Node;
}

QAction* TMenuItemTree::GetMenuItem(int Index)
{
    return static_cast<TMenuItemNode*>(GetNode(Index))->Item.data();
}

TMenuItemNode* TMenuItemTree::FindNode(const QAction* Item)
{
    // Nodes whose action was destroyed hold null, so a null Item would wrongly match one of them.
    if (!Item)
        return nullptr;
    for (int I = 0; I < Count(); ++I) {
        auto* Node = static_cast<TMenuItemNode*>(GetNode(I));
        if (Node->Item.data() == Item)
            return Node;
    }
    return nullptr;
}

TMenuItemList::TMenuItemList(const TMenuItemNode* Node, int Start)
{
    // A null Node gives an empty list and a negative Start counts as 0. With 4 children and Start
    // 1, children 1 to 3 are taken.
    for (int I = std::max(Start, 0); Node && I < Node->ChildCount(); ++I)
        FItems.push_back(static_cast<TMenuItemNode*>(Node->Children(I))->Item);
}
