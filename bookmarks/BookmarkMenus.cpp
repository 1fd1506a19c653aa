#include "bookmarks/BookmarkMenus.h"

#include "RUV/RuvDateTime.h"
#include "RUV/RuvPaths.h"
#include "RUV/RuvFileUtils.h"
#include "platform/FileContents.h"
#include "platform/KeptUntilExit.h"
#include "platform/MenuCaptions.h"
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <optional>

// The bookmark tree the menu owns: the bookmark file's own class (its streams name it so), which
// reports every structural change to the menu. A re-sort reports nothing: it moves no node out
// of the tree, so the copy's links stay right, and the editor rebuilds the menu after it.
class TBookmarkSourceTree final : public TBookmarkMenuTree {
public:
    TBookmarkSourceTree() = default;
    void DoChange(TCustomNode* Node, TTreeChangeKind Kind) override
    {
        TBookmarkMenuTree::DoChange(Node, Kind);
        if (OnStructureChanged)
            OnStructureChanged();
    }
    void DoDeletion(TCustomNode* Node) override
    {
        if (OnStructureChanged)
            OnStructureChanged();
        TBookmarkMenuTree::DoDeletion(Node);
    }
    std::function<void()> OnStructureChanged;
};

namespace {

// The date a copy node is made with: Assign gives it its bookmark's at once, so the clock (which
// reads the time zone on every call) is not asked for each node of a level.
constexpr TDateTime CopyTime = 0;

bool IsXBELFileName(const QString& FileName)
{
    const QString Ext = ExtractFileExtLower(FileName);
    return Ext == QStringLiteral(".xml") || Ext == QStringLiteral(".htm") || Ext == QStringLiteral(".html");
}

QString AbsoluteName(const QString& FileName)
{
    return QFileInfo(FileName).absoluteFilePath();
}

std::unique_ptr<TBookmarkSourceTree> ReadTree(TStream* Stream, bool XBEL)
{
    auto Tree = TCustomTree::New<TBookmarkSourceTree>();
    if (XBEL)
        Tree->LoadFromXMLStream(Stream);
    else
        Tree->LoadFromStream(Stream);
    return Tree;
}

}  // namespace

TTBBookmarkMenu::TTBBookmarkMenu(QObject* Owner)
    : TTBMenuCreator(Owner), FTree(TCustomTree::New<TBookmarkSourceTree>()),
      FCopy(TCustomTree::New<TBookmarkMenuTree>())
{
    FTree->OnStructureChanged = [this] { SourceChanged(); };
}

TTBBookmarkMenu::~TTBBookmarkMenu()
{
    // The items carry copy nodes: they go before the copy.
    ClearMenuItems();
    FTree->OnStructureChanged = nullptr;
    if (ProgramEnding()) {
        // Written already; freeing a large file's nodes one by one would only hold up the end.
        KeepUntilExit(std::move(FTree));
        KeepUntilExit(std::move(FCopy));
        KeepUntilExit(std::make_unique<decltype(FSources)>(std::move(FSources)));
    }
}

TBookmarkMenuTree* TTBBookmarkMenu::GetTree()
{
    return FTree.get();
}

TBookmarkMenuTree* TTBBookmarkMenu::MenuCopy() const
{
    return FCopy.get();
}

void TTBBookmarkMenu::SourceChanged()
{
    if (FCopying)
        return;
    InvalidateSources();
    if (FRebuildQueued)
        return;
    FRebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRebuildQueued = false;
            if (Active())
                CreateMenuItems();
        },
        Qt::QueuedConnection);
}

void TTBBookmarkMenu::InvalidateSources()
{
    // From here on no copy node leads to a tree node (it may be going away right now), and no
    // drop-down item holds one; the menu is built anew once the change is over.
    ++FGeneration;
    FCopyValid = false;
    FSources.clear();
    for (const QPointer<TTBCustomItem>& Item : FLinkBarItems)
        if (Item)
            Item->Tag = nullptr;
    FLinkBarItems.clear();
}

TBaseMenuTree* TTBBookmarkMenu::GetFoundationTree()
{
    const QScopedValueRollback<bool> Copying(FCopying, true);
    const QScopedValueRollback<std::optional<TDateTime>> Clock(TBaseBookmarkNode::LoadTime(), CopyTime);
    FSources.clear();
    FCopyValid = false;
    FCopy->Clear();
    TBookmarkRootNode* Root = FTree->GetRootNode();
    TCustomNode* Folder = Root->GetSpecialFolder(0);
    if (!Folder)
        Folder = Root;
    // The copy grows as the menu is opened: the top level now, each further level when its
    // parent opens (whether an item opens a submenu is asked of its bookmark-tree node).
    FCopy->BeginUpdate();
    for (int I = 0; I < Folder->ChildCount(); ++I)
        CopyNode(static_cast<TBaseBookmarkNode*>(Folder->Children(I)), nullptr);
    FCopy->EndUpdate();
    FCopyValid = true;
    return FCopy.get();
}

TBaseBookmarkNode* TTBBookmarkMenu::CopyNode(TBaseBookmarkNode* Source, TCustomNode* CopyParent)
{
    FCopy->CurrentClassID = Source->GetClassID();
    auto* Copy = static_cast<TBaseBookmarkNode*>(FCopy->AddChild(CopyParent));
    Copy->Assign(Source);
    FSources.emplace(Copy, Source);
    return Copy;
}

void TTBBookmarkMenu::CopyChildren(TCustomNode* Source, TCustomNode* CopyParent)
{
    if (!CopyParent->ChildList())
        return;
    for (int I = 0; I < Source->ChildCount(); ++I)
        CopyNode(static_cast<TBaseBookmarkNode*>(Source->Children(I)), CopyParent);
}

void TTBBookmarkMenu::PrepareSubItems(TCustomNode* Node)
{
    // Node's submenu opens: its children come into the copy now.
    if (!FCopyValid || Node->Tree() != FCopy.get() || Node->ChildCount() > 0)
        return;
    const auto It = FSources.find(Node);
    if (It == FSources.end())
        return;
    const QScopedValueRollback<bool> Copying(FCopying, true);
    const QScopedValueRollback<std::optional<TDateTime>> Clock(TBaseBookmarkNode::LoadTime(), CopyTime);
    FCopy->BeginUpdate();
    CopyChildren(It->second, Node);
    FCopy->EndUpdate();
}

bool TTBBookmarkMenu::HasSubItems(TBaseMenuNode* Node)
{
    if (Node->ChildCount() > 0)
        return true;
    // A copy node whose level has not been copied yet answers for its bookmark-tree node.
    const TBaseBookmarkNode* Source = SourceNode(Node);
    return Node->CanHaveChildren() && Source && Source != Node && Source->ChildCount() > 0;
}

TBaseBookmarkNode* TTBBookmarkMenu::SourceNode(TCustomNode* Node) const
{
    if (!Node)
        return nullptr;
    TCustomTree* Owner = Node->Tree();
    if (Owner == FTree.get())
        return static_cast<TBaseBookmarkNode*>(Node);
    if (Owner != FCopy.get() || !FCopyValid)
        return nullptr;
    const auto It = FSources.find(Node);
    return It == FSources.end() ? nullptr : It->second;
}

bool TTBBookmarkMenu::TreeHolds(const TCustomNode* Node)
{
    for (int I = 0; I < FTree->Count(); ++I)
        if (FTree->GetNode(I) == Node)
            return true;
    return false;
}

void TTBBookmarkMenu::PrepareLevelItem(TTBCustomItem* Item, TBaseMenuNode* Node, bool TopLevel,
                                       TCaptionCutter& Cutter)
{
    if (!Item)
        return;
    // The tree node shows what an alias of the copy cannot (one whose bookmark lies outside
    // the menu folder has no target in the copy).
    TBaseBookmarkNode* Source = SourceNode(Node);
    auto* Shown = Source ? Source : dynamic_cast<TBaseBookmarkNode*>(Node);
    if (!Shown)
        return;
    const uint8_t Type = Shown->GetNodeType();
    if (Type == ntFolder && TopLevel && Shown->ChildCount() == 0)
        Item->setVisible(false);
    if (Type != ntSeparator) {
        Item->SetCaption(MenuCaption(Shown->GetCaption()), MaxWidth, Cutter);
        // Mostly the image the item was made with already.
        if (const int Image = Shown->GetImageIndex(0); Image != Item->ImageIndex() || Item->Images() != Images())
            Item->SetImageIndex(Image);
    } else {
        Item->SetMaxWidth(MaxWidth);
    }
    if (TBookmarkItemNode* Bookmark = GetBookmarkItemNode(Shown); Bookmark && Item->Hint() != Bookmark->Href)
        Item->SetHint(Bookmark->Href);
}

void TTBBookmarkMenu::ItemClick(TTBCustomItem* Sender)
{
    if (!OnSelected || !Sender)
        return;
    auto* Node = dynamic_cast<TBaseBookmarkNode*>(Sender->Tag);
    if (!Node)
        return;
    const QPointer<TTBCustomItem> Item(Sender);
    TBookmarkItemNode* Real = DoSelected(Node);
    // A bookmark just visited shows the visited image at once.
    if (Real && Item)
        Item->SetImageIndex(Real->GetImageIndex(0));
}

TBookmarkItemNode* TTBBookmarkMenu::DoSelected(TBaseBookmarkNode* Node)
{
    if (!Node || !OnSelected)
        return nullptr;
    TBookmarkItemNode* Real = GetBookmarkItemNode(SourceNode(Node));
    if (!Real)
        return nullptr;
    bool Visited = false, Modified = false;
    const uint64_t Generation = FGeneration;
    OnSelected(this, Real, Visited, Modified);
    // The handler changed the tree: stamp the bookmark only when it is still there.
    if (Generation != FGeneration && !TreeHolds(Real))
        return nullptr;
    if (Modified)
        Real->Modified = Now();
    if (!Visited)
        return nullptr;
    Real->Visited = Now();
    return Real;
}

void TTBBookmarkMenu::FillLinkBarSubmenu(TTBCustomItem* Sender)
{
    if (!Sender)
        return;
    Sender->OnClick = nullptr;
    auto* Node = dynamic_cast<TBaseBookmarkNode*>(Sender->Tag);
    if (!Node || !Sender->SubMenu())
        return;
    std::vector<TTBCustomItem*> Items;
    for (int I = 0; I < Node->ChildCount(); ++I) {
        TBaseBookmarkNode* Child = Node->GetBookmarkChild(I);
        TTBCustomItem* Item = MakeNodeItem(Child, [this](TTBCustomItem* S) { FillLinkBarSubmenu(S); });
        // The drop-down's items go with the button that shows them.
        Item->setParent(Sender);
        Sender->SubMenu()->addAction(Item);
        FLinkBarItems.emplace_back(Item);
        Items.push_back(Item);
    }
    if (OnCreatedToolbarMenuItems)
        OnCreatedToolbarMenuItems(this, Items);
}

// ---------------------------------------------------------------------------------------------
// Files

void TTBBookmarkMenu::LoadFromFile(const QString& FileName)
{
    QByteArray Bytes;
    LoadFromFile(FileName, Bytes);
}

void TTBBookmarkMenu::LoadFromFile(const QString& FileName, QByteArray& Bytes)
{
    std::unique_ptr<TFileRead> Read = ReadFile(FileName);
    Bytes = Read->Bytes;
    TakeFile(std::move(Read));
}

TTBBookmarkMenu::TFileRead::TFileRead() = default;
TTBBookmarkMenu::TFileRead::~TFileRead() = default;
TBookmarkMenuTree* TTBBookmarkMenu::TFileRead::ReadTree() const { return Tree.get(); }

std::unique_ptr<TTBBookmarkMenu::TFileRead> TTBBookmarkMenu::ReadFile(const QString& FileName)
{
    auto Read = std::make_unique<TFileRead>();
    Read->FileName = FileName;
    try {
        // Read whole (the read notes the file as it was), then parsed from memory.
        TMemoryStream Data;
        Data.LoadFromFile(FileName);
        Read->Bytes = Data.Bytes();
        Data.SetPosition(0);
        Read->Tree = ReadTree(&Data, IsXBELFileName(FileName));
    } catch (...) {
        Read->Error = std::current_exception();
    }
    return Read;
}

void TTBBookmarkMenu::TakeFile(std::unique_ptr<TFileRead> Read)
{
    if (Read->Error || !Read->Tree) {
        // A file that is there but could not be read is kept as it is: never saved over.
        if (QFileInfo::exists(Read->FileName))
            FNotLoadedFile = AbsoluteName(Read->FileName);
        if (Read->Error)
            std::rethrow_exception(Read->Error);
        return;
    }
    ReplaceTree(std::move(Read->Tree));
    FNotLoadedFile.clear();
}

void TTBBookmarkMenu::LoadFromStream(TStream* Stream)
{
    LoadTree(Stream, false);
}

void TTBBookmarkMenu::LoadTree(TStream* Stream, bool XBEL)
{
    // The new tree is read whole before it replaces the old one: a failed read keeps the
    // bookmarks shown until now.
    ReplaceTree(ReadTree(Stream, XBEL));
}

void TTBBookmarkMenu::ReplaceTree(std::unique_ptr<TBookmarkSourceTree> Tree)
{
    ClearMenuItems();
    InvalidateSources();
    FCopy->Clear();
    TBookmarkRootNode* Old = FTree->GetRootNode();
    TBookmarkRootNode* New = Tree->GetRootNode();
    New->OnSpecialFolderModified = Old->OnSpecialFolderModified;
    New->OnSpecialFolderChanged = Old->OnSpecialFolderChanged;
    FTree->OnStructureChanged = nullptr;
    FTree = std::move(Tree);
    FTree->OnStructureChanged = [this] { SourceChanged(); };

    if (New->OnSpecialFolderModified) {
        const auto Handler = New->OnSpecialFolderModified;
        Handler(New, 0);
        Handler(New, 2);
    }
    if (New->OnSpecialFolderChanged) {
        const auto Handler = New->OnSpecialFolderChanged;
        Handler(New, 0);
        Handler(New, 2);
    }
    CreateMenuItems();
}

bool TTBBookmarkMenu::IsNotLoaded(const QString& FileName) const
{
    return !FNotLoadedFile.isEmpty() && AbsoluteName(FileName) == FNotLoadedFile;
}


void TTBBookmarkMenu::SaveToFile(const QString& FileName)
{
    SaveBookmarkFile(FileName);
}

bool TTBBookmarkMenu::SaveBookmarkFile(const QString& FileName)
{
    if (IsNotLoaded(FileName))
        return false;
    TMemoryStream Bytes;
    if (IsXBELFileName(FileName))
        FTree->SaveToXMLStream(&Bytes);
    else
        FTree->SaveToStream(&Bytes);
    // A file that holds these bytes already is not replaced, and so needs no backup.
    if (FileHolds(FileName, Bytes.Bytes()))
        return true;
    // The first save of the session over a file keeps its old bytes as "<name>.bak", made as the
    // new bytes take the file's place.
    const QString Name = AbsoluteName(FileName);
    std::optional<TBackupAtNextSave> Backup;
    if (!FBackedUp.contains(Name))
        Backup.emplace(Name);
    WriteFileAtomically(FileName, Bytes.Bytes());
    FBackedUp.insert(Name);
    return true;
}

void TTBBookmarkMenu::SaveToStream(TStream* Stream)
{
    FTree->SaveToStream(Stream);
}
