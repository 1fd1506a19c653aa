/*
 * Holds a flat list of searched texts, newest first, each with a bare pointer to an engine in
 * another tree. Adding a text either moves its entry to the front or inserts one there and trims
 * the oldest from the end. Engines are stored by title and looked up again on reading, so
 * EngineTree must be set and filled before Load, and its engines must outlive the entries that
 * point to them.
 */
#include "bookmarks/SearchTexts.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvHTTP.h"

#include <QScopeGuard>

WLX_DEFINE_NODE_CLASS(TSearchTextNode, TCustomVSTNode)
WLX_DEFINE_TREE_CLASS(TSearchTextTree, TCustomVSTTree)

[[maybe_unused]] static const bool SearchTextClassesRegistered =
    (RegisterNodeClass<TSearchTextTree, TSearchTextNode>(), true);

// ---------------------------------------------------------------------------------------------
// Entry

QString TSearchTextNode::GetXMLContent() const
{
    const QString I = GetIndent(1);
    QString S = I + QStringLiteral("<text>") + EncodeHTMLEntities(Text) + QStringLiteral("</text>");
    if (Engine)
        S += CRLF + I + QStringLiteral("<engine>") + EncodeHTMLEntities(Engine->Title) + QStringLiteral("</engine>");
    return S;
}

void TSearchTextNode::LoadFromXML(TXMLTree*, TXMLNode* Element)
{
    // Without a search-text tree around the node, or an engine tree to ask, the entry ends up with
    // no engine.
    auto* Owner = dynamic_cast<TSearchTextTree*>(Tree());
    for (TXMLNode* E : ChildElements(Element)) {
        const QString& Name = E->TagData()->Name;
        if (Name == QStringLiteral("text"))
            Text = ElementText(E);
        else if (Name == QStringLiteral("engine"))
            Engine = Owner && Owner->EngineTree ? Owner->EngineTree->FindByTitle(ElementText(E)) : nullptr;
    }
}

void TSearchTextNode::Assign(const TCustomNode* Source)
{
    TCustomVSTNode::Assign(Source);
    if (auto* S = dynamic_cast<const TSearchTextNode*>(Source)) {
        Engine = S->Engine;
        Text = S->Text;
    }
}

void TSearchTextNode::GetText(TVirtualStringTree*, PVirtualNode, int Column, TVSTTextType TextType, QString& CellText)
{
    if (TextType != ttNormal)
        return;
    if (Column == 1)
        CellText = Engine ? Engine->Title : QString();
    else
        CellText = Text;
}

void TSearchTextNode::GetImageIndex(TVirtualStringTree*, PVirtualNode, TVTImageKind Kind, int Column, bool&, int& ImageIndex)
{
    if (Column == 1 && (Kind == ikNormal || Kind == ikSelected))
        ImageIndex = Engine ? Engine->Icon : 65534;
}

// ---------------------------------------------------------------------------------------------
// Tree

void TSearchTextTree::Create()
{
    TCustomVSTTree::Create();
    RegisterTag<TSearchTextNode>(TSearchTextNode::TextClassID);
}

const TExceptionClass& TSearchTextTree::GetExceptionClass() const
{
    return ExceptionClassOf<ESearchTextTree>();
}

TCustomNode* TSearchTextTree::NodeFactory(TCustomNode* Parent)
{
    if (CurrentClassID == TSearchTextNode::TextClassID)
        return TCustomNode::NewContainer<TSearchTextNode>(Parent);
    return TCustomVSTTree::NodeFactory(Parent);
}

void TSearchTextTree::SetMaxCount(int32_t Value)
{
    // The lower bound of 0 also lets the loop in TrimToMaxCount end: against -1 even an empty list
    // would count as too long.
    FMaxCount = Value < 0 ? 0 : Value;
    TrimToMaxCount();
}

TSearchTextNode* TSearchTextTree::GetItem(int Index)
{
    return dynamic_cast<TSearchTextNode*>(GetNode(Index));
}

void TSearchTextTree::AddSearchText(const QString& Text, TSearchEngineNode* Engine)
{
    TCustomNode* R = Root();
    const int N = R->ChildCount();
    for (int I = 0; I < N; ++I) {
        auto* Entry = dynamic_cast<TSearchTextNode*>(R->Children(I));
        if (Entry && Entry->Text == Text) {
            // The latest engine replaces the earlier one, even when it is null.
            Entry->Engine = Engine;
            if (I > 0)
                MoveTo(Entry, R, amAddChildFirst, false);
            return;
        }
    }
    TSearchTextNode* Entry;
    {
        // NodeFactory picks the class by CurrentClassID, and the cast below relies on it making an
        // entry. The old value is put back on both ways out, so a failed insertion does not change
        // what is made next.
        const int32_t Saved = CurrentClassID;
        CurrentClassID = TSearchTextNode::TextClassID;
        try {
            Entry = static_cast<TSearchTextNode*>(TCustomTree::InsertNode(R, amAddChildFirst));
        } catch (...) {
            CurrentClassID = Saved;
            throw;
        }
        CurrentClassID = Saved;
    }
    Entry->Text = Text;
    Entry->Engine = Engine;
    // Entry must not be used after this: with a maximum of 0 the new entry is deleted at once.
    TrimToMaxCount();
}

void TSearchTextTree::TrimToMaxCount()
{
    TCustomNode* R = Root();
    if (R->ChildCount() < FMaxCount)
        return;
    BeginUpdate();
    // Pairs EndUpdate with BeginUpdate even if a deletion throws.
    const auto End = qScopeGuard([this] { EndUpdate(); });
    // Deletes from the end, where the oldest entries are: with 52 entries and a maximum of 50,
    // index 51 goes first, then 50.
    while (R->ChildCount() > FMaxCount)
        DeleteNode(R->Children(R->ChildCount() - 1));
    SetCacheDirty();
}

bool TSearchTextTree::Load(const QString& FileName)
{
    return FStore.LoadXMLTree(this, FileName);
}

void TSearchTextTree::Save(const QString& FileName)
{
    FStore.SaveXMLTree(this, FileName);
}
