/*
 * Keeps a most-recent-first list of file names and shows its front part as a numbered menu. The
 * list is the lasting state that streams load and save; the tree is refilled from it by
 * GetFoundationTree, and each menu item's Tag points at a tree node whose caption is the full
 * name. Because of those pointers, items must be cleared before their nodes go. Adding, loading or
 * resizing ends in CreateMenuItems.
 */
#include "bookmarks/BookmarkFileHistoryMenus.h"
#include "platform/DamagedFiles.h"

#include "bookmarks/SystemImageLists.h"
#include "platform/MenuCaptions.h"

#include <QFileInfo>

WLX_DEFINE_TREE_CLASS(THistoryMenuTree, TBaseMenuTree)

namespace {

// Blanks and control characters off both ends.
QString TrimName(const QString& S)
{
    // B and E close in on the text kept, E being one past its last character: "  a b " ends with B
    // = 2 and E = 5, giving "a b". A string of blanks alone gives an empty one.
    qsizetype B = 0, E = S.size();
    while (B < E && S[B] <= u' ')
        ++B;
    while (E > B && S[E - 1] <= u' ')
        --E;
    return S.mid(B, E - B);
}

}  // namespace

TCustomNode* THistoryMenuTree::NodeFactory(TCustomNode* Parent)
{
    // Only the root (whose Data is the tree) holds children.
    if (!Parent)
        return TCustomNode::NewContainer<TBaseMenuNode>(Parent);
    return TCustomNode::NewLeaf<TBaseMenuNode>(Parent);
}

int THistoryMenuTree::IndexOfFileName(const QString& FileName)
{
    for (int I = 0; I < Count(); ++I)
        if (GetMenuNode(I)->GetCaption().compare(FileName, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

TTBHistoryMenu::TTBHistoryMenu(QObject* Owner)
    : TTBSysImageMenuCreator(Owner), FTree(TCustomTree::New<THistoryMenuTree>())
{
}

TTBHistoryMenu::~TTBHistoryMenu()
{
    // FTree is destroyed before the base class part, so items still alive then would carry Tags to
    // freed nodes.
    ClearMenuItems();
}

int TTBHistoryMenu::IndexInList(const QString& FileName) const
{
    for (int I = 0; I < FFiles.Count(); ++I)
        if (FFiles[I].compare(FileName, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

void TTBHistoryMenu::AddHistory(const QString& FileName)
{
    const QString Name = TrimName(FileName);
    if (Name.isEmpty())
        return;
    // A name already in front changes nothing, and one found further down is moved with its stored
    // spelling, even if FileName differs in case.
    const int At = IndexInList(Name);
    if (At == 0)
        return;
    if (At < 0) {
        FFiles.Insert(0, Name);
        while (FFiles.Count() > MaxHistory)
            FFiles.Delete(FFiles.Count() - 1);
    } else {
        FFiles.Move(At, 0);
    }
    CreateMenuItems();
}

void TTBHistoryMenu::RemoveHistory(const QString& FileName)
{
    if (const int At = IndexInList(FileName); At >= 0)
        FFiles.Delete(At);
    // A name beyond the shown part has no node, so only the list changes and the menu stays as it
    // is.
    if (FTree->IndexOfFileName(FileName) >= 0) {
        // The items hold the tree's nodes: they go before the node does.
        ClearMenuItems();
        FTree->DeleteNode(FTree->GetNode(FTree->IndexOfFileName(FileName)));
        CreateMenuItems();
    }
}

void TTBHistoryMenu::SetHistoryNum(int Value)
{
    if (Value == FHistoryNum || Value < 0)
        return;
    // Zero is accepted and leaves the tree without entries, while the list keeps its names.
    FHistoryNum = std::min(Value, MaxHistory);
    CreateMenuItems();
}

TBaseMenuTree* TTBHistoryMenu::GetFoundationTree()
{
    // Missing files leave the list itself, so a later save omits them too. Going from the end
    // keeps the indices still to be visited valid after a deletion.
    if (AutoReduction)
        for (int I = FFiles.Count(); I-- > 0;)
            if (!QFileInfo::exists(FFiles[I]))
                FFiles.Delete(I);
    FTree->Clear();
    TSystemImageList* Images = SystemImages();
    for (int I = 0; I < std::min(FHistoryNum, FFiles.Count()); ++I) {
        TBaseMenuNode* N = FTree->AddMenuChild(nullptr);
        N->SetCaption(FFiles[I]);
        const int Image = Images->FileTypeIndex(QFileInfo(FFiles[I]).fileName());
        N->SetImageIndex(0, Image);
        N->SetImageIndex(2, Image);
    }
    return FTree.get();
}

void TTBHistoryMenu::DoCreatedMenuItems(TTBMenuItemList& List)
{
    for (int K = 0; K < List.Count(); ++K) {
        auto* Item = static_cast<TTBCustomItem*>(List.GetItem(K));
        if (!Item || !Item->Tag)
            continue;
        const QString Name = static_cast<TBaseMenuNode*>(Item->Tag)->GetCaption();
        // A "&" of the name is a character, not an accelerator.
        const QString Shown = MenuCaption(Name);
        // K = 0 gives "&0 name" and K = 10 gives "10 name", since an accelerator is a single
        // character.
        Item->SetCaption(K <= 9 ? QStringLiteral("&%1 %2").arg(K).arg(Shown) : QStringLiteral("%1 %2").arg(K).arg(Shown));
        Item->SetHint(Name);
    }
    TTBSysImageMenuCreator::DoCreatedMenuItems(List);
}

void TTBHistoryMenu::ItemClick(TTBCustomItem* Sender)
{
    if (!OnSelected || !Sender || !Sender->Tag)
        return;
    // The handler may switch files and rebuild this menu: the name is taken first.
    const QString FileName = static_cast<TBaseMenuNode*>(Sender->Tag)->GetCaption();
    OnSelected(this, FileName);
    if (AutoClimb)
        AddHistory(FileName);
}

void TTBHistoryMenu::LoadFromFile(const QString& FileName)
{
    // Read once, each time the menu opens: the text check looks at the bytes the menu was read from.
    TMemoryStream Bytes;
    Bytes.LoadFromFile(FileName);
    Bytes.SetPosition(0);
    LoadFromStream(&Bytes);
    CheckTextBytes(FileName, Bytes.Bytes());
}

void TTBHistoryMenu::LoadFromStream(TStream* Stream)
{
    // Read into a list of its own, so an exception while reading leaves FFiles untouched.
    TWideStringList Read;
    Read.LoadFromStream(Stream);
    FFiles.Clear();
    // Empty lines do not count towards the limit.
    for (int I = 0; I < Read.Count() && FFiles.Count() < MaxHistory; ++I)
        if (!Read[I].isEmpty())
            FFiles.Add(Read[I]);
    CreateMenuItems();
}

void TTBHistoryMenu::SaveToStream(TStream* Stream)
{
    // Writes the whole list, including names beyond FHistoryNum.
    FFiles.SaveToStream(Stream);
}
