#include "bookmarks/FolderMenus.h"
#include "platform/MenuCaptions.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QToolBar>
#include <QMenuBar>

WLX_DEFINE_NODE_CLASS(TFindDataNode, TCustomNode)
WLX_DEFINE_NODE_CLASS(TFindDataFolderNode, TFindDataNode)
WLX_DEFINE_NODE_CLASS(TFindDataFileNode, TFindDataNode)
WLX_DEFINE_TREE_CLASS(TFindDataTree, TCustomTree)

namespace {

const QString SUnknownClassID = QStringLiteral("未知のクラスID");
const QString SBadTarget = QStringLiteral("ターゲットは TMenuItem または TTBCustomItem の派生でなければなりません");

TWin32FindData FindDataOf(const QFileInfo& Info)
{
    TWin32FindData D;
    if (Info.isDir())
        D.FileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only is the owner's missing write bit, whoever asks, as the file routines have it.
    if (!(Info.permissions() & QFileDevice::WriteOwner))
        D.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (Info.isHidden())
        D.FileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    if (D.FileAttributes == 0)
        D.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    D.CreationTime = Info.birthTime().isValid() ? Info.birthTime() : Info.metadataChangeTime();
    D.LastAccessTime = Info.lastRead();
    D.LastWriteTime = Info.lastModified();
    D.FileSize = Info.isDir() ? 0 : Info.size();
    D.FileName = Info.fileName();
    return D;
}

// Folders first, then by name in the locale's order without regard to case.
int CompareEntries(const TCustomNode* A, const TCustomNode* B)
{
    const auto& DA = static_cast<const TFindDataNode*>(A)->FindData;
    const auto& DB = static_cast<const TFindDataNode*>(B)->FindData;
    if (DA.IsFolder() != DB.IsFolder())
        return DA.IsFolder() ? -1 : 1;
    static const QCollator Collator = [] {
        QCollator C;
        C.setCaseSensitivity(Qt::CaseInsensitive);
        return C;
    }();
    return Collator.compare(DA.FileName, DB.FileName);
}

QString WithSlash(const QString& Path)
{
    return Path.endsWith(u'/') ? Path : Path + u'/';
}

}  // namespace

TFindDataTree::~TFindDataTree()
{
    DetachItems();
}

TCustomNode* TFindDataTree::NodeFactory(TCustomNode* Parent)
{
    switch (CurrentClassID) {
    case 0:
        return TCustomNode::NewContainer<TFindDataFolderNode>(Parent);
    case 1:
        return TCustomNode::NewLeaf<TFindDataFileNode>(Parent);
    default:
        RaiseErrorDetail(QStringLiteral("NodeFactory"), SUnknownClassID, QString::number(CurrentClassID));
    }
}

void TFindDataTree::Clear()
{
    DetachItems();
    TCustomTree::Clear();
}

void TFindDataTree::DetachItems()
{
    for (const QPointer<TTBCustomItem>& Item : FItems)
        if (Item) {
            Item->Tag = nullptr;
            Item->OnClick = nullptr;
        }
    FItems.clear();
}

TFindDataNode* TFindDataTree::AddNode(TFindDataNode* Parent, int32_t ClassID)
{
    CurrentClassID = ClassID;
    return static_cast<TFindDataNode*>(AddChild(Parent));
}

bool TFindDataTree::DoFilter(const QString& Path, const TWin32FindData& FindData)
{
    bool Accept = true;
    if (OnFilter)
        OnFilter(this, Path, FindData, Accept);
    else if (FilterProc)
        FilterProc(this, Path, FindData, Accept);
    return Accept;
}

void TFindDataTree::ScanFolder(const QString& Path)
{
    Clear();
    BaseFolder = WithSlash(QDir::fromNativeSeparators(Path));
    BeginUpdate();
    ScanInto(BaseFolder, Root());
    SetSort(&CompareEntries, false);
    SetSort(nullptr, false);
    EndUpdate();
}

void TFindDataTree::ScanInto(const QString& Folder, TCustomNode* Parent)
{
    const QFileInfoList Entries = QDir(Folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& Info : Entries) {
        // A link to a folder may lead back up the tree: it is not followed.
        if (Info.isSymLink() && Info.isDir())
            continue;
        const TWin32FindData Data = FindDataOf(Info);
        if (!DoFilter(Folder, Data))
            continue;
        auto* Node = AddNode(static_cast<TFindDataNode*>(Parent == Root() ? nullptr : Parent), Data.IsFolder() ? 0 : 1);
        Node->FindData = Data;
        if (Data.IsFolder())
            ScanInto(Folder + Data.FileName + u'/', Node);
    }
}

QString TFindDataTree::GetFullPath(const TCustomNode* Node) const
{
    QStringList Names;
    for (const TCustomNode* N = Node; N && !N->IsRoot(); N = N->Parent())
        Names.prepend(static_cast<const TFindDataNode*>(N)->FindData.FileName);
    QString Path = BaseFolder;
    for (const QString& Name : Names)
        Path += Name + u'/';
    if (const auto* F = dynamic_cast<const TFindDataNode*>(Node); F && !F->FindData.IsFolder())
        Path.chop(1);
    return Path;
}

TTBCustomItem* TFindDataTree::CreateMenuItem(TFindDataNode* Node, QObject* Owner)
{
    TTBCustomItem* Item = nullptr;
    if (OnCreateMenuItem)
        OnCreateMenuItem(this, Node, Item);
    if (Item) {
        Item->setParent(Owner);
        return Item;
    }
    // An empty folder acts as a file: a plain item.
    return new TTBCustomItem(Node->ChildCount() > 0 ? TItemType(ntFolder) : TItemType(ntItem), Owner);
}

void TFindDataTree::DoCreatedMenuItem(TTBCustomItem* Item, TFindDataNode* Node)
{
    if (!OnCreateMenuItem && OnCreatedMenuItem)
        OnCreatedMenuItem(this, Item, Node);
}

void TFindDataTree::BuildMenu(QObject* Target)
{
    TCustomNode* Node = Root();
    QWidget* Container = nullptr;
    if (auto* Item = qobject_cast<TTBCustomItem*>(Target)) {
        Item->OnClick = nullptr;
        if (Item->Tag)
            Node = Item->Tag;
        Container = Item->SubMenu();
    } else if (qobject_cast<QMenu*>(Target) || qobject_cast<QToolBar*>(Target) || qobject_cast<QMenuBar*>(Target)) {
        Container = static_cast<QWidget*>(Target);
    }
    if (!Container)
        RaiseError(QStringLiteral("BuildMenu"), SBadTarget);
    for (int I = 0; I < Node->ChildCount(); ++I) {
        auto* Child = static_cast<TFindDataNode*>(Node->Children(I));
        // The items go with what shows them.
        TTBCustomItem* Item = CreateMenuItem(Child, Target);
        Item->SetCaption(MenuCaption(Child->FindData.FileName));
        Container->addAction(Item);
        if (Child->FindData.IsFolder() && Child->ChildCount() > 0)
            Item->OnClick = [this](TTBCustomItem* Sender) { BuildMenu(Sender); };
        else
            Item->OnClick = OnClick;
        Item->Tag = Child;
        FItems.emplace_back(Item);
        DoCreatedMenuItem(Item, Child);
    }
}
