/*
 * Keeps search engines and their groups in a tree, converts them to and from XML, and turns them
 * into menus. On reading, NodeFactory makes the node for the current class ID and LoadFromXML
 * fills an engine's fields through the shared TagNames table. Menus are built level by level: a
 * popup adds the items of one group and hooks each submenu to do the same on its first show. Items
 * point back at their nodes, so the tree must keep those nodes while the menus are in use.
 */
#include "bookmarks/SearchEngines.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvHTTP.h"
#include "RUV/RuvStrings.h"
#include "platform/ImageList.h"
#include "platform/MenuCaptions.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QStringList>

#include <array>
#include <utility>

WLX_DEFINE_NODE_CLASS(TSearchEngineNode, TCustomVSTNode)
WLX_DEFINE_TREE_CLASS(TSearchEngineTree, TGroupNodeTree)

[[maybe_unused]] static const bool SearchEngineClassesRegistered = [] {
    RegisterNodeClass<TSearchEngineTree, TSearchEngineNode>();
    RegisterNodeClass<TSearchEngineTree, TGroupNode>();
    return true;
}();

// ---------------------------------------------------------------------------------------------
// Shortcut texts

namespace {

// The named keys of the class library's menu shortcuts.
const std::array<std::pair<int, const char*>, 17> NamedKeys{{
    {Qt::Key_Backspace, "BkSp"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Return, "Enter"},
    {Qt::Key_Escape, "Esc"},
    {Qt::Key_Space, "Space"},
    {Qt::Key_PageUp, "PgUp"},
    {Qt::Key_PageDown, "PgDn"},
    {Qt::Key_End, "End"},
    {Qt::Key_Home, "Home"},
    {Qt::Key_Left, "Left"},
    {Qt::Key_Up, "Up"},
    {Qt::Key_Right, "Right"},
    {Qt::Key_Down, "Down"},
    {Qt::Key_Insert, "Ins"},
    {Qt::Key_Delete, "Del"},
    // The keypad's Enter has the same name, and reads back as Enter.
    {Qt::Key_Enter, "Enter"},
    {Qt::Key_Backtab, "Tab"},
}};

// Letters, digits and function keys are computed from their distance to the first key of their
// range, which works because Qt numbers each range without gaps; the rest come from NamedKeys.
// Qt::Key_F5 gives 4 + 1, so "F5". An empty result means the key has no text.
QString KeyName(int Key)
{
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return QString(QChar(u'A' + (Key - Qt::Key_A)));
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return QString(QChar(u'0' + (Key - Qt::Key_0)));
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return u'F' + QString::number(Key - Qt::Key_F1 + 1);
    for (const auto& [K, Name] : NamedKeys)
        if (K == Key)
            return QString::fromLatin1(Name);
    return QString();
}

// The reverse of KeyName, with 0 for an unknown name. NamedKeys is searched from the top, so the
// order of its entries matters: "Enter" must meet Key_Return before Key_Enter, and "Tab" must meet
// Key_Tab before Key_Backtab.
int KeyOfName(const QString& Name)
{
    if (Name.size() == 1) {
        const QChar C = Name[0].toUpper();
        if (C >= u'A' && C <= u'Z')
            return Qt::Key_A + (C.unicode() - u'A');
        if (C >= u'0' && C <= u'9')
            return Qt::Key_0 + (C.unicode() - u'0');
    }
    if (Name.size() >= 2 && (Name[0] == u'F' || Name[0] == u'f')) {
        bool Ok = false;
        const int N = Name.mid(1).toInt(&Ok);
        // Comparing with the number written back rejects spellings that toInt accepts but KeyName
        // does not produce, such as "F05" or "F+5".
        if (Ok && N >= 1 && N <= 24 && Name.mid(1) == QString::number(N))
            return Qt::Key_F1 + N - 1;
    }
    for (const auto& [K, KeyText] : NamedKeys)
        if (Name.compare(QLatin1String(KeyText), Qt::CaseInsensitive) == 0)
            return K;
    return 0;
}

}  // namespace

QString ShortCutToText(const QKeySequence& ShortCut)
{
    if (ShortCut.isEmpty())
        return QString();
    // Only the first key combination of a sequence is named. The keypad flag is dropped, so a
    // keypad 5 reads as "5", while another modifier, such as Meta, leaves the shortcut without a
    // text instead of a misleading one.
    const QKeyCombination C = ShortCut[0];
    const Qt::KeyboardModifiers Mods = C.keyboardModifiers() & ~Qt::KeypadModifier;
    if (Mods & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return QString();
    const QString Name = KeyName(C.key());
    if (Name.isEmpty())
        return QString();
    QString S;
    if (Mods & Qt::ShiftModifier)
        S += QStringLiteral("Shift+");
    if (Mods & Qt::ControlModifier)
        S += QStringLiteral("Ctrl+");
    if (Mods & Qt::AltModifier)
        S += QStringLiteral("Alt+");
    return S + Name;
}

// Strips modifier prefixes until none matches, so they may come in any order or repeat, and "^"
// counts as Ctrl. "Ctrl+Shift+k" leaves "k" with both modifiers set, and ShortCutToText writes it
// back as "Shift+Ctrl+K".
QKeySequence TextToShortCut(const QString& Text)
{
    QString Rest = Text;
    Qt::KeyboardModifiers Mods;
    for (;;) {
        if (Rest.startsWith(QLatin1String("Shift+"), Qt::CaseInsensitive)) {
            Mods |= Qt::ShiftModifier;
            Rest.remove(0, 6);
        } else if (Rest.startsWith(u'^')) {
            Mods |= Qt::ControlModifier;
            Rest.remove(0, 1);
        } else if (Rest.startsWith(QLatin1String("Ctrl+"), Qt::CaseInsensitive)) {
            Mods |= Qt::ControlModifier;
            Rest.remove(0, 5);
        } else if (Rest.startsWith(QLatin1String("Alt+"), Qt::CaseInsensitive)) {
            Mods |= Qt::AltModifier;
            Rest.remove(0, 4);
        } else {
            break;
        }
    }
    const int Key = Rest.isEmpty() ? 0 : KeyOfName(Rest);
    if (Key == 0)
        return QKeySequence();
    return QKeySequence(QKeyCombination(Mods, Qt::Key(Key)));
}

QString SearchEncodeName(int32_t Encode)
{
    switch (Encode) {
    case 1:
        return QStringLiteral("URL エンコード");
    case 2:
        return QStringLiteral("UTF-8");
    case 3:
        return QStringLiteral("EUC");
    default:
        return QStringLiteral("なし");
    }
}

QString SearchNodeTitle(const TCustomNode* Node)
{
    if (auto* E = dynamic_cast<const TSearchEngineNode*>(Node))
        return E->Title;
    if (auto* G = dynamic_cast<const TGroupNode*>(Node))
        return G->Title;
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Engine node

namespace {

// Field codes that LoadFromXML switches on. They must stay equal to the positions in the Fields
// array of TagNames, because that position is what gets stored as the code; a new element needs an
// entry in both and a higher loop bound there.
enum : int32_t {
    etTitle = 0,
    etFirst = 1,
    etLast = 2,
    etLock = 3,
    etEncode = 4,
    etShortCut = 5,
    etIcon = 6,
    etBHO = 7,
    etSecurities = 8,
};

const QString SEngineCategory = QStringLiteral("TSearchEngineNode");

QString Element(const QString& Indent, const QString& Name, const QString& Text)
{
    return Indent + u'<' + Name + u'>' + EncodeHTMLEntities(Text) + QStringLiteral("</") + Name + u'>';
}

}  // namespace

QString TSearchEngineNode::GetXMLContent() const
{
    const QString I = GetIndent(1);
    QStringList Lines{
        Element(I, QStringLiteral("title"), Title),
        Element(I, QStringLiteral("first"), First),
        Element(I, QStringLiteral("last"), Last),
        Element(I, QStringLiteral("lock"), Lock ? QStringLiteral("1") : QStringLiteral("0")),
        Element(I, QStringLiteral("encode"), QString::number(Encode)),
        Element(I, QStringLiteral("shortcut"), ShortCutToText(ShortCut)),
        Element(I, QStringLiteral("icon"), QString::number(Icon)),
    };
    // The two optional elements are left out at their default values, and a fresh node reads back
    // to the same state without them.
    if (BHO)
        Lines << Element(I, QStringLiteral("bho"), QStringLiteral("1"));
    if (!Securities.isEmpty())
        Lines << Element(I, QStringLiteral("securities"), Securities);
    return Lines.join(CRLF);
}

// Sets only the fields whose elements occur, so a missing element leaves its field as it was: the
// default on a fresh node. A repeated element overwrites the earlier value.
void TSearchEngineNode::LoadFromXML(TXMLTree*, TXMLNode* Element)
{
    const TParamNames& Names = TSearchEngineTree::TagNames();
    for (TXMLNode* E : ChildElements(Element)) {
        int32_t Field = 0;
        if (!Names.Find(SEngineCategory, E->TagData()->Name, Field))
            continue;
        const QString T = ElementText(E);
        switch (Field) {
        case etTitle:
            Title = T;
            break;
        case etFirst:
            First = T;
            break;
        case etLast:
            Last = T;
            break;
        case etLock:
            // Any text but "0" counts as locked, even an empty one.
            Lock = T != QStringLiteral("0");
            break;
        case etEncode:
            Encode = WideStrToIntDef(T, 0);
            break;
        case etShortCut:
            ShortCut = TextToShortCut(T);
            break;
        case etIcon:
            Icon = WideStrToIntDef(T, 0);
            break;
        case etBHO:
            BHO = T != QStringLiteral("0");
            break;
        case etSecurities:
            Securities = T;
            break;
        default:
            break;
        }
    }
}

void TSearchEngineNode::Assign(const TCustomNode* Source)
{
    TCustomVSTNode::Assign(Source);
    if (auto* S = dynamic_cast<const TSearchEngineNode*>(Source)) {
        Title = S->Title;
        First = S->First;
        Last = S->Last;
        Lock = S->Lock;
        Encode = S->Encode;
        ShortCut = S->ShortCut;
        Icon = S->Icon;
        BHO = S->BHO;
        Securities = S->Securities;
    }
}

void TSearchEngineNode::GetText(TVirtualStringTree*, PVirtualNode, int Column, TVSTTextType TextType, QString& CellText)
{
    if (TextType != ttNormal)
        return;
    switch (Column) {
    // Column -1 is the tree view's value for no column, so the title also serves a view without
    // columns.
    case -1:
    case 0:
        CellText = Title;
        break;
    case 1:
        CellText = First;
        break;
    case 2:
        CellText = Last;
        break;
    case 3:
        CellText = Lock ? QStringLiteral("Lock") : QString();
        break;
    case 4:
        CellText = SearchEncodeName(Encode);
        break;
    case 5:
        CellText = ShortCutToText(ShortCut);
        break;
    default:
        break;
    }
}

void TSearchEngineNode::GetImageIndex(TVirtualStringTree*, PVirtualNode, TVTImageKind Kind, int Column, bool&, int& ImageIndex)
{
    if (Column <= 0 && (Kind == ikNormal || Kind == ikSelected))
        ImageIndex = Icon;
}

// ---------------------------------------------------------------------------------------------
// Tree

const TParamNames& TSearchEngineTree::TagNames()
{
    static const TParamNames* Names = [] {
        auto* N = new TParamNames();
        const char* Fields[] = {"title", "first", "last", "lock", "encode", "shortcut", "icon", "bho", "securities"};
        for (int32_t I = 0; I < 9; ++I)
            N->Add(SEngineCategory, QString::fromLatin1(Fields[I]), I);
        return N;
    }();
    return *Names;
}

void TSearchEngineTree::Create()
{
    TGroupNodeTree::Create();
    RegisterTag<TSearchEngineNode>(TSearchEngineNode::EngineClassID);
}

const TExceptionClass& TSearchEngineTree::GetExceptionClass() const
{
    return ExceptionClassOf<ESearchEngineTree>();
}

TCustomNode* TSearchEngineTree::CreateRootNode()
{
    // A plain node, not an engine or a group, so SearchNodeTitle gives it an empty title. Its data
    // points back to this tree.
    TCustomNode* Root = TCustomNode::NewContainer<TCustomVSTNode>(nullptr);
    Root->SetData(this);
    return Root;
}

// The class comes from CurrentClassID, not from an argument, so that must be set before a node is
// made. Groups are tried second, and an ID that neither branch takes ends in the raised error,
// which is why no return follows it.
TCustomNode* TSearchEngineTree::NodeFactory(TCustomNode* Parent)
{
    if (CurrentClassID == TSearchEngineNode::EngineClassID)
        return TCustomNode::NewContainer<TSearchEngineNode>(Parent);
    if (TCustomNode* G = GroupNodeFactory(CurrentClassID, Parent))
        return G;
    RaiseErrorDetail(QStringLiteral("NodeFactory"), QStringLiteral("未知のクラスID"), QString::number(CurrentClassID));
}

void TSearchEngineTree::LoadFromStream(TStream* Stream)
{
    LoadFromXMLStream(Stream);
}

void TSearchEngineTree::SaveToStream(TStream* Stream, TCustomNode*)
{
    SaveToXMLStream(Stream);
}

// Search texts restore their engine through this when they are read, so among engines with the
// same title they get the first.
TSearchEngineNode* TSearchEngineTree::FindByTitle(const QString& Title)
{
    const int N = Count();
    for (int I = 0; I < N; ++I)
        if (auto* E = dynamic_cast<TSearchEngineNode*>(GetNode(I)); E && E->Title == Title)
            return E;
    return nullptr;
}

// Compares whole paths, not their ends: "Web > Foo" becomes "Web" and "Foo" and finds Foo only
// directly inside a top-level group Web, while "Foo" alone finds only a top-level engine. A path
// that names a group finds nothing.
TSearchEngineNode* TSearchEngineTree::FindByPath(const QString& Path)
{
    if (Path.isEmpty())
        return nullptr;
    QStringList Parts = Path.split(u'>');
    for (QString& P : Parts)
        P = P.trimmed();
    const int N = Count();
    for (int I = 0; I < N; ++I) {
        auto* E = dynamic_cast<TSearchEngineNode*>(GetNode(I));
        if (!E)
            continue;
        const TCustomNodeArray Nodes = TCustomTree::GetNodePath(E);
        if (Nodes.size() != size_t(Parts.size()))
            continue;
        bool Same = true;
        for (size_t K = 0; K < Nodes.size() && Same; ++K)
            Same = SearchNodeTitle(Nodes[K]) == Parts[qsizetype(K)];
        if (Same)
            return E;
    }
    return nullptr;
}

void TSearchEngineTree::GetNodePath(TCustomNode* Node, QString& Path)
{
    Path.clear();
    if (!Node)
        return;
    QStringList Titles;
    for (TCustomNode* N : TCustomTree::GetNodePath(Node))
        Titles << SearchNodeTitle(N);
    Path = Titles.join(u'>');
}

void TSearchEngineTree::AttachEngineMenu(QMenu* Menu, const TImageList* Images)
{
    // The connection ends after the first show; a lasting one would append the items again each
    // time. The lambda holds the tree and the image list as bare pointers, so both must still
    // exist when the menu first opens.
    QObject::connect(
        Menu, &QMenu::aboutToShow, Menu, [this, Menu, Images] { PopupEngineMenu(Menu, Images); },
        Qt::SingleShotConnection);
}

void TSearchEngineTree::PopupEngineMenu(QMenu* Sender, const TImageList* Images, TCustomNode* Group)
{
    // Appends without clearing, so a second direct call for the same menu doubles its items.
    AddEngineMenuItems(Sender, Group ? Group : Root(), Images);
}

TCustomNode* TSearchEngineTree::NodeOfMenuItem(const QAction* Item)
{
    // Must cast back to TCustomNode, the exact type AddEngineMenuItems stored, because a void
    // pointer carries no class to adjust from.
    return Item ? static_cast<TCustomNode*>(Item->data().value<void*>()) : nullptr;
}

void TSearchEngineTree::AddEngineMenuItems(QMenu* ParentItem, TCustomNode* Group, const TImageList* Images)
{
    const int Count = Group->ChildCount();
    for (int I = 0; I < Count; ++I) {
        TCustomNode* Child = Group->Children(I);
        QString Prefix;
        // The accelerator comes from the position in the group: 0 gives "&0", 9 "&9", 10 "&A" and
        // 35 "&Z". Separators count as well, so an engine "Foo" that follows a separator at 9
        // becomes "&A: Foo".
        if (!Images) {
            if (I < 10)
                Prefix = u'&' + QString(QChar(u'0' + I));
            else if (I < 36)
                Prefix = u'&' + QString(QChar(u'A' + (I - 10)));
            else
                Prefix = QStringLiteral(" ");
        }
        QString Text;
        QAction* Item = nullptr;
        if (auto* G = dynamic_cast<TGroupNode*>(Child)) {
            auto* Sub = new QMenu(ParentItem);
            // A title is the user's text: an "&" in it is no accelerator.
            Text = MenuCaption(G->Title);
            // The submenu stays empty until it is shown. G is held as a bare pointer, so the group
            // must not be freed before then.
            QObject::connect(
                Sub, &QMenu::aboutToShow, Sub, [this, Sub, Images, G] { PopupEngineMenu(Sub, Images, G); },
                Qt::SingleShotConnection);
            Item = Sub->menuAction();
        } else if (auto* E = dynamic_cast<TSearchEngineNode*>(Child)) {
            Item = new QAction(ParentItem);
            if (E->Title == QStringLiteral("-")) {
                Item->setSeparator(true);
            } else {
                Text = MenuCaption(E->Title);
                Item->setShortcut(E->ShortCut);
                // An icon index outside the image list leaves the item without an image.
                if (Images && E->Icon >= 0 && E->Icon < Images->Count())
                    Item->setIcon(QIcon(QPixmap::fromImage(Images->Image(E->Icon))));
                // OnEngineClick is tested at the click, so it may be assigned or replaced after
                // the menu was built.
                QObject::connect(Item, &QAction::triggered, Item, [this, Item] {
                    if (OnEngineClick)
                        OnEngineClick(Item);
                });
            }
        } else {
            continue;
        }
        Item->setData(QVariant::fromValue(static_cast<void*>(Child)));
        ParentItem->addAction(Item);
        // Separators and empty titles have no text and so get no bare prefix.
        if (!Text.isEmpty())
            Item->setText(Prefix.isEmpty() ? Text : Prefix + QStringLiteral(": ") + Text);
    }
}

bool TSearchEngineTree::Load(const QString& FileName)
{
    return FStore.LoadXMLTree(this, FileName);
}

void TSearchEngineTree::Save(const QString& FileName)
{
    FStore.SaveXMLTree(this, FileName);
}
