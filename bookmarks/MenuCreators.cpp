/*
 * Turns a menu tree into QAction items under a menu, bar or separator and takes them away again.
 * Opening a creator only runs OnOpen; CreateMenuItems then makes the top level, and CreateSubItems
 * fills a folder when its submenu is about to show. Each node's item carries its tree node in Tag,
 * while the item tree records what was built, so that a submenu finds its place in it and a clear
 * finds what to delete. Loading and saving go through the stream methods that derived creators
 * supply.
 */
#include "bookmarks/MenuCreators.h"
#include "platform/DamagedFiles.h"
#include "platform/WholeFileWriter.h"

#include "bookmarks/SystemImageLists.h"
#include "controls/CaptionText.h"
#include "platform/AppException.h"
#include "platform/FileContents.h"
#include "platform/ImageList.h"
#include "platform/MenuCaptions.h"

#include <QApplication>
#include <QMenuBar>
#include <QToolBar>

namespace {
const QString SNone = QStringLiteral("(なし)");
const QString SNoTarget = QStringLiteral("ターゲットが指定されていません");
const QString SNotImplemented = QStringLiteral("メソッドは実装されていません");
}  // namespace

// ---------------------------------------------------------------------------------------------
// Items

TTBCustomItem::TTBCustomItem(TItemType Kind, QObject* Parent) : QAction(Parent), FKind(Kind)
{
    if (Kind == ntSeparator)
        setSeparator(true);
    if (Kind == ntFolder) {
        // Not parented to a widget: the item owns its menu and frees it with itself.
        FSubMenu = new QMenu();
        setMenu(FSubMenu);
        connect(FSubMenu, &QMenu::aboutToShow, this, &TTBCustomItem::Click);
    } else {
        connect(this, &QAction::triggered, this, &TTBCustomItem::Click);
    }
}

TTBCustomItem::~TTBCustomItem()
{
    // The pointer reads null if the menu was destroyed earlier, and the delete then does nothing.
    delete FSubMenu.data();
}

void TTBCustomItem::Click()
{
    if (!OnClick)
        return;
    // The handler may clear OnClick (a submenu fills once) or free items; run a copy. It runs
    // from a signal, so what it raises goes to the application's handler.
    const TClickEvent Handler = OnClick;
    try {
        Handler(this);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

// An empty caption is let through even when it equals the current one, because a new item's
// FCaption starts empty and its text has not been written yet.
void TTBCustomItem::SetCaption(const QString& Value)
{
    // The same caption again (a menu's look applied after the item was made) changes nothing.
    if (Value == FCaption && !FCaption.isEmpty())
        return;
    FCaption = Value;
    // A menu set on an action uses that action as its own, so setTitle writes this item's text.
    // UpdateText has to follow, or the full caption would replace the cut one.
    if (FSubMenu)
        FSubMenu->setTitle(Value);
    UpdateText();
}

void TTBCustomItem::SetMaxWidth(int Pixels)
{
    if (Pixels == FMaxWidth)
        return;
    FMaxWidth = Pixels;
    UpdateText();
}

void TTBCustomItem::SetCaption(const QString& Value, int MaxWidth, TCaptionCutter& Cutter)
{
    if (Value == FCaption && !FCaption.isEmpty() && MaxWidth == FMaxWidth)
        return;
    // When only the width differs, the title step is skipped and UpdateText alone cuts the text
    // anew.
    if (FSubMenu && Value != FCaption)
        FSubMenu->setTitle(Value);
    FCaption = Value;
    FMaxWidth = MaxWidth;
    UpdateText(&Cutter);
}

// The cut starts from FCaption, which keeps the whole text, so a wider limit set later brings back
// what a narrow one hid.
void TTBCustomItem::UpdateText(TCaptionCutter* Cutter)
{
    // A menu style draws a separator's text as a section title: the "-" of a separator node is
    // no text to show.
    if (isSeparator()) {
        setText(QString());
        return;
    }
    // Zero or a negative width means no limit.
    if (FMaxWidth <= 0) {
        setText(FCaption);
        return;
    }
    if (Cutter) {
        setText(Cutter->Cut(FCaption, FMaxWidth));
        return;
    }
    TCaptionCutter MenuCutter(QApplication::font("QMenu"));
    setText(MenuCutter.Cut(FCaption, FMaxWidth));
}

void TTBCustomItem::SetHint(const QString& Value)
{
    SetItemHint(this, Value);
}

void TTBCustomItem::SetImageIndex(int Value)
{
    FImageIndex = Value;
    UpdateIcon();
}

void TTBCustomItem::SetImages(TImageList* Value)
{
    FImages = Value;
    UpdateIcon();
}

void TTBCustomItem::UpdateIcon()
{
    // With a list of 5 images, indexes 0 to 4 draw; -1 (the initial value) and 5 give no icon. A
    // destroyed list reads as null here.
    if (!FImages || FImageIndex < 0 || FImageIndex >= FImages->Count()) {
        // No icon before and none now: the item is not told of a change (each change of an
        // item that a menu holds reaches the menu).
        if (!icon().isNull())
            setIcon(QIcon());
        return;
    }
    setIcon(QIcon(QPixmap::fromImage(FImages->Image(FImageIndex))));
}

void SetItemHint(QAction* Item, const QString& Hint)
{
    Item->setStatusTip(Hint);
    Item->setToolTip(Hint);
}

// ---------------------------------------------------------------------------------------------
// Base creator

TBaseMenuCreator::TBaseMenuCreator(QObject* Owner) : QObject(Owner) {}

TBaseMenuCreator::~TBaseMenuCreator() = default;

const TExceptionClass& TBaseMenuCreator::GetExceptionClass() const
{
    return ExceptionClassOf<EMenuCreator>();
}

void TBaseMenuCreator::Error(const QString& Method, const QString& Message) const
{
    // ClassName is virtual, so the text names the actual creator: opening a TTBMenuCreator with no
    // target gives "TTBMenuCreator.SetActive: ターゲットが指定されていません(B)".
    GetExceptionClass().Throw(ClassName() + QStringLiteral(".") + Method + QStringLiteral(": ") + Message);
    throw EMenuCreator(Message);  // not reached: Throw raises
}

void TBaseMenuCreator::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    // Set before OnOpen runs, because TTBMenuCreator's CreateMenuItems returns at once while
    // Active() is false.
    FActive = Value;
    ActiveChanging(Value);
    if (Value) {
        if (!HasTarget()) {
            // Taken back before the exception, or the next Open would return as a repeat even with
            // a target set.
            FActive = false;
            Error(QStringLiteral("SetActive"), SNoTarget + QStringLiteral("(B)"));
        }
        // Activation builds nothing: the owner's OnOpen loads the data or calls Rebuild.
        if (OnOpen)
            OnOpen(this);
    } else {
        // The handler runs with Active() already false but with the items still in place; they are
        // cleared after it returns.
        if (OnClose)
            OnClose(this);
        ClearMenuItems();
    }
}

void TBaseMenuCreator::DoEdit(bool& Modified)
{
    Modified = false;
    if (OnEdit)
        OnEdit(this, Modified);
}

void TBaseMenuCreator::SetFoundationTree(TBaseMenuTree*)
{
    throw ESMLError(QStringLiteral("TBaseMenuCreator.SetFoundationTree: ") + SNotImplemented);
}

void TBaseMenuCreator::Edit()
{
    bool Modified = false;
    DoEdit(Modified);
    if (Modified)
        CreateMenuItems();
}

void TBaseMenuCreator::LoadFromFile(const QString& FileName)
{
    // Opened outside the try, so an error in opening the file is not noted as damage; only a
    // failed read is.
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    try {
        LoadFromStream(&Stream);
    } catch (const Exception& E) {
        // What could not be read is kept beside the file before a save replaces it.
        NoteDamagedFile(FileName, E.Message());
        throw;
    }
}

void TBaseMenuCreator::SaveToFile(const QString& FileName)
{
    // The bytes are gathered in memory first: if SaveToStream raises, the file has not been
    // touched.
    TMemoryStream Bytes;
    SaveToStream(&Bytes);
    // Unchanged since it was read or written: the file stays as it is.
    if (FileHolds(FileName, Bytes.Bytes()))
        return;
    WriteFileAtomically(FileName, Bytes.Bytes());
}

void WriteFileAtomically(const QString& FileName, const QByteArray& Data)
{
    SaveStateFile(FileName, Data);
}

// ---------------------------------------------------------------------------------------------
// Toolbar creator

TTBMenuCreator::TTBMenuCreator(QObject* Owner)
    : TBaseMenuCreator(Owner), FItemTree(TCustomTree::New<TTBMenuItemTree>())
{
}

TTBMenuCreator::~TTBMenuCreator()
{
    // The items belong to the creator; they go before the item tree that records them.
    QObject::disconnect(FContainerGone);
    // A destructor does not reach overrides in derived classes, so a creator whose items depend on
    // its own members has to clear them in its own destructor, as TTBSysImageMenuCreator does.
    TTBMenuCreator::ClearMenuItems();
}

bool TTBMenuCreator::HasTarget() const
{
    return !FContainer.isNull();
}

void TTBMenuCreator::SetTargetMenuItem(QWidget* Value)
{
    const int Mode = (qobject_cast<QToolBar*>(Value) || qobject_cast<QMenuBar*>(Value)) ? 1 : 0;
    SetTarget(Value, nullptr, Mode);
}

void TTBMenuCreator::SetTargetMenuItem(QAction* Value)
{
    if (!Value) {
        SetTarget(nullptr, nullptr, 0);
        return;
    }
    if (Value->isSeparator()) {
        // Stays null when no widget shows the separator, and the creator then ends up without a
        // target.
        QWidget* Container = nullptr;
        for (QObject* O : Value->associatedObjects())
            if ((Container = qobject_cast<QWidget*>(O)))
                break;
        SetTarget(Container, Container ? Value : nullptr, 2);
        return;
    }
    // An item without a submenu gives null here, which clears the target.
    SetTarget(Value->menu(), nullptr, 0);
}

void TTBMenuCreator::SetTarget(QWidget* Container, QAction* Separator, int Mode)
{
    if (Container == FContainer.data() && Separator == FSeparator.data())
        return;
    QObject::disconnect(FContainerGone);
    const bool WasActive = Active();
    // Closed while the old target is still set, then opened again on the new one, so OnOpen runs
    // anew for each change of target. With a null Container the creator stays closed.
    if (WasActive)
        Close();
    FContainer = Container;
    FSeparator = Separator;
    FMode = Container ? Mode : 0;
    if (Container) {
        // A target that goes away leaves the creator without one; its items are the
        // creator's and stay until the next clear.
        FContainerGone = connect(Container, &QObject::destroyed, this, [this] {
            FContainer = nullptr;
            // The separator can outlive its container, so it is dropped by hand. Active() does not
            // change; the next CreateMenuItems clears the old items and stops for want of a
            // container.
            FSeparator = nullptr;
        });
        if (WasActive)
            Open();
    }
}

TTBCustomItem* TTBMenuCreator::CreateMenuItem(TItemType ItemType)
{
    TTBCustomItem* Result = nullptr;
    if (OnCreateMenuItem) {
        OnCreateMenuItem(this, ItemType, Result);
        if (Result) {
            // The creator takes over the handler's item and deletes it at the next clear, so the
            // handler must return a new heap object that nothing else frees.
            Result->setParent(this);
            return Result;
        }
    }
    return new TTBCustomItem(ItemType == ntFolder || ItemType == ntSeparator ? ItemType : TItemType(ntItem), this);
}

void TTBMenuCreator::ApplyImages(TTBCustomItem* Item)
{
    if (Images())
        Item->SetImages(Images());
}

TTBCustomItem* TTBMenuCreator::MakeNodeItem(TBaseMenuNode* Node, TTBCustomItem::TClickEvent Fill)
{
    TTBCustomItem* Item;
    // The caption is tested before the children: a node titled "-" becomes a separator without
    // OnClick, even if it has children.
    if (Node->GetCaption() == QStringLiteral("-")) {
        Item = CreateMenuItem(ntSeparator);
    } else if (!HasSubItems(Node)) {
        Item = CreateMenuItem(ntItem);
        Item->OnClick = [this](TTBCustomItem* Sender) { ItemClick(Sender); };
    } else {
        Item = CreateMenuItem(ntFolder);
        Item->OnClick = Fill ? std::move(Fill) : [this](TTBCustomItem* Sender) { CreateSubItems(Sender); };
    }
    // Titles, file names and tool names are the user's text: an "&" in them is no access key.
    Item->SetCaption(MenuCaption(Node->GetCaption()));
    ApplyImages(Item);
    Item->SetImageIndex(Node->GetImageIndex(0));
    // A plain pointer: clear the items before freeing their nodes, or a click would reach a freed
    // node.
    Item->Tag = Node;
    return Item;
}

void TTBMenuCreator::InsertItem(TTBCustomItem* Item)
{
    // Each item goes directly in front of the separator and so behind the ones inserted before it:
    // A, B, C end up as A, B, C, separator. If the separator is gone, items are appended.
    if (FMode == 2 && FSeparator)
        FContainer->insertAction(FSeparator, Item);
    else
        FContainer->addAction(Item);
}

void TTBMenuCreator::CreateMenuItems()
{
    if (!Active())
        return;
    ClearMenuItems();
    TBaseMenuTree* Tree = GetFoundationTree();
    if (!FContainer || !Tree)
        return;
    // Looked at after the clear, so that items from an earlier build do not count as the target's
    // own.
    const bool TargetHasItems = !FContainer->actions().isEmpty();

    // An empty tree shows "(なし)" only in an otherwise empty menu, and returns without
    // OnCreatedMenuItems. Elsewhere nothing is added and the handler gets an empty list.
    if (Tree->Count() == 0) {
        if (FMode == 0 && !TargetHasItems) {
            TTBCustomItem* None = CreateMenuItem(ntItem);
            None->SetCaption(SNone);
            None->setEnabled(false);
            InsertItem(None);
            FItemTree->AddItem(nullptr, None);
            return;
        }
    } else {
        // Modes 0 and 1 need a dividing line only after existing items. Mode 2 always gets one:
        // the target separator closes the group and this one opens it.
        if ((TargetHasItems && FMode < 2) || FMode == 2) {
            TTBCustomItem* Separator = CreateMenuItem(ntSeparator);
            InsertItem(Separator);
            FItemTree->AddItem(nullptr, Separator);
        }
    }
    // Keeps the dividing line out of the list given to handlers: with it and three nodes the root
    // has 4 children, FStartIndex is 1 and List holds 3.
    FStartIndex = FItemTree->GetRootNode()->ChildCount();
    TCaptionCutter Cutter(QApplication::font("QMenu"));
    for (TCustomNode* N = Tree->GetFirst(); N; N = Tree->GetNextSibling(N)) {
        TTBCustomItem* Item = MakeNodeItem(static_cast<TBaseMenuNode*>(N));
        PrepareLevelItem(Item, static_cast<TBaseMenuNode*>(N), true, Cutter);
        InsertItem(Item);
        FItemTree->AddItem(nullptr, Item);
    }

    TTBMenuItemList List(FItemTree->GetRootNode(), FStartIndex);
    // Click leads to CreateSubItems, which repeats this loop for its own level, so the whole depth
    // is built. Items whose OnClick is already cleared are passed over.
    if (FullyBuild)
        for (int I = 0; I < List.Count(); ++I)
            if (auto* Item = static_cast<TTBCustomItem*>(List.GetItem(I)); Item && Item->SubMenu() && Item->OnClick)
                Item->Click();
    DoCreatedMenuItems(List);
}

void TTBMenuCreator::CreateSubItems(TTBCustomItem* Sender)
{
    auto* Node = static_cast<TBaseMenuNode*>(Sender->Tag);
    TMenuItemNode* Parent = FItemTree->FindNode(Sender);
    // Cleared before anything is added, so that showing the submenu again does not add its items
    // twice.
    Sender->OnClick = nullptr;
    if (!Node || !Parent || !Sender->SubMenu())
        return;
    // Must come before the loop reads ChildCount: a derived creator may give the node its children
    // here.
    PrepareSubItems(Node);
    TCaptionCutter Cutter(QApplication::font("QMenu"));
    for (int I = 0; I < Node->ChildCount(); ++I) {
        TTBCustomItem* Item = MakeNodeItem(Node->GetChild(I));
        PrepareLevelItem(Item, Node->GetChild(I), false, Cutter);
        Sender->SubMenu()->addAction(Item);
        FItemTree->AddItem(Parent, Item);
    }
    TTBMenuItemList List(Parent, 0);
    if (FullyBuild)
        for (int I = 0; I < List.Count(); ++I)
            if (auto* Item = static_cast<TTBCustomItem*>(List.GetItem(I)); Item && Item->SubMenu() && Item->OnClick)
                Item->Click();
    DoCreatedSubItems(Node, List);
}

// An item destroyed elsewhere reads as null and its delete does nothing. Deleting an action also
// removes it from the widgets showing it, so the target keeps just its own.
void TTBMenuCreator::ClearMenuItems()
{
    // Inner items go before the submenus that hold them.
    for (int I = FItemTree->Count(); I-- > 0;)
        delete FItemTree->GetMenuItem(I);
    FItemTree->Clear();
    FStartIndex = 0;
}

void TTBMenuCreator::DoCreatedMenuItems(TTBMenuItemList& List)
{
    if (OnCreatedMenuItems)
        OnCreatedMenuItems(this, List);
}

void TTBMenuCreator::DoCreatedSubItems(TCustomNode* Node, TTBMenuItemList& List)
{
    if (OnCreatedSubItems)
        OnCreatedSubItems(this, Node, List);
}

// ---------------------------------------------------------------------------------------------

TTBSysImageMenuCreator::TTBSysImageMenuCreator(QObject* Owner) : TTBMenuCreator(Owner)
{
    MakeImages();
}

TTBSysImageMenuCreator::~TTBSysImageMenuCreator()
{
    // Items drawn from the list go first.
    ClearMenuItems();
}

void TTBSysImageMenuCreator::MakeImages()
{
    // The assignment frees the previous list, so SetImages must follow to give new items the new
    // one.
    FSystemImages = std::make_unique<TSystemImageList>(FIconSize == icSmall ? 16 : 32);
    SetImages(FSystemImages.get());
}

void TTBSysImageMenuCreator::SetIconSize(TIconSize Value)
{
    if (Value == FIconSize)
        return;
    FIconSize = Value;
    // Items go before their image list is replaced. On a closed creator the final CreateMenuItems
    // does nothing, and the new size shows at the next build.
    ClearMenuItems();
    MakeImages();
    CreateMenuItems();
}
