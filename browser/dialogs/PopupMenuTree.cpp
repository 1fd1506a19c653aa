/*
 * Turns popup menus into trees of items and back, and keeps those trees in XML menu files. At
 * start-up a file is parsed into a tree under limits on size, entry count and nesting, and only a
 * tree from a whole file replaces the items of the designed menu; a damaged file is put aside and
 * reported. In the other direction a menu is read into a tree, nodes are inserted or moved under
 * the same nesting limit, and the tree is written out. Items created here carry properties that
 * lead back to their command and caption.
 */
#include "browser/dialogs/PopupMenuTree.h"
#include "platform/DamagedFiles.h"
#include "platform/WholeFileWriter.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvHTTP.h"
#include "platform/Classes.h"

#include <QAction>
#include <QFile>
#include <QLoggingCategory>
#include <QMenu>

namespace PopupMenus {

namespace {

Q_LOGGING_CATEGORY(lcMenus, "wendlarix.popupmenus")

// Menu items that stand for a command under another caption, or for a command name that is no
// command, carry these properties so that the tree can be read back from the menu.
const char* const PCommand = "wlxMenuCommand";
const char* const PUnknown = "wlxUnknownCommand";
// 4194304 bytes; a file of exactly this size is still read, one byte more counts as damage.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

// Takes direct children only, in document order, so the items of a nested submenu do not mix with
// those of the menu above it.
std::vector<TXMLNode*> Elements(const TXMLNode* Node, const QString& Name)
{
    std::vector<TXMLNode*> Found;
    for (int I = 0; I < Node->ChildCount(); ++I) {
        TXMLNode* C = Node->XMLChildren(I);
        if (C->IsElement() && C->Name().compare(Name, Qt::CaseInsensitive) == 0)
            Found.push_back(C);
    }
    return Found;
}

QString TextOf(const TXMLNode* Element)
{
    const TTagData* T = Element->TagData();
    return T->Empty ? QString() : DecodeHTMLEntities(T->Text);
}

// What ReadEntries met that no menu the program writes holds.
struct TReadLimits {
    // One instance is passed by reference through the whole recursion, so this counts the entries
    // of the file and not of each submenu.
    int Budget = MaxMenuEntries;
    bool TooMany = false;
    bool TooDeep = false;
};

// Adds the items of Element to Into, depth first. Depth is the level of the items being read, 1
// for those directly in the menu.
void ReadEntries(const TXMLNode* Element, TMenuItemNode& Into, const TActionLookup& Find, TReadLimits& Limits,
                 int Depth)
{
    for (TXMLNode* E : Elements(Element, QStringLiteral("item"))) {
        // Tested before the node is made: exactly 10000 entries are whole, the 10001st sets
        // TooMany. Callers further up need no check of their own, as the budget stays at 0 and
        // their next item stops them here too.
        if (Limits.Budget <= 0) {
            Limits.TooMany = true;
            return;
        }
        --Limits.Budget;
        TMenuItemNode* Node = Into.AddChild();
        const auto Actions = Elements(E, QStringLiteral("action"));
        if (!Actions.empty()) {
            Node->ActionName = TextOf(Actions.front()).trimmed();
            // The name stays even when the lookup finds nothing, which makes the node an unknown
            // command. An empty action tag leaves the name empty, and the caption then decides
            // between separator and submenu.
            Node->Action = Node->ActionName.isEmpty() || !Find ? nullptr : Find(Node->ActionName);
        }
        const auto Captions = Elements(E, QStringLiteral("caption"));
        Node->Caption = Captions.empty() ? QString() : TextOf(Captions.front());
        // Only parents hold items: what a hand edit put inside a command or separator is skipped.
        if (!Node->IsParent())
            continue;
        // A submenu at level 32 may exist but must be empty. If it holds items, reading stops
        // altogether; otherwise the loop goes on with its next sibling.
        if (Depth >= MaxMenuDepth) {
            Limits.TooDeep = !Elements(E, QStringLiteral("item")).empty();
            if (Limits.TooDeep)
                return;
            continue;
        }
        ReadEntries(E, *Node, Find, Limits, Depth + 1);
        // Passes the stop up through the outer levels, so no later sibling is read.
        if (Limits.TooDeep)
            return;
    }
}

// Leaves out empty captions and names; ReadEntries turns a missing tag back into an empty string.
// At Depth 1 the item tag is indented by 2 blanks and its caption by 4.
void WriteEntries(const TMenuItemNode& Node, int Depth, QString& Out)
{
    const QString Indent(2 * Depth, u' ');
    const QString Inner(2 * (Depth + 1), u' ');
    Out += Indent + QStringLiteral("<item>\r\n");
    if (!Node.Caption.isEmpty())
        Out +=
            Inner + QStringLiteral("<caption>") + EncodeHTMLEntities(Node.Caption) + QStringLiteral("</caption>\r\n");
    if (!Node.ActionName.isEmpty())
        Out +=
            Inner + QStringLiteral("<action>") + EncodeHTMLEntities(Node.ActionName) + QStringLiteral("</action>\r\n");
    for (int I = 0; I < Node.Count(); ++I)
        WriteEntries(*Node.Child(I), Depth + 1, Out);
    Out += Indent + QStringLiteral("</item>\r\n");
}

}  // namespace

// ---- nodes

int TMenuItemNode::IndexOf(const TMenuItemNode* Child) const
{
    for (size_t I = 0; I < FChildren.size(); ++I)
        if (FChildren[I].get() == Child)
            return int(I);
    return -1;
}

TMenuItemNode* TMenuItemNode::AddChild(int At)
{
    auto Node = std::make_unique<TMenuItemNode>();
    TMenuItemNode* Raw = Node.get();
    Insert(At < 0 ? Count() : At, std::move(Node));
    return Raw;
}

// Hands the node with its subtree to the caller, who then owns both. Index must lie in 0 to
// Count() - 1. The pointer is moved out before the erase, which would otherwise delete the node.
std::unique_ptr<TMenuItemNode> TMenuItemNode::Extract(int Index)
{
    std::unique_ptr<TMenuItemNode> Node = std::move(FChildren[size_t(Index)]);
    FChildren.erase(FChildren.begin() + Index);
    Node->FParent = nullptr;
    return Node;
}

// Takes ownership and clamps At: with 3 children, 7 becomes 3 and appends, while -1 becomes 0 and
// goes to the front, unlike in AddChild.
void TMenuItemNode::Insert(int At, std::unique_ptr<TMenuItemNode> Node)
{
    Node->FParent = this;
    FChildren.insert(FChildren.begin() + std::clamp(At, 0, Count()), std::move(Node));
}

void TMenuItemNode::SetAction(QAction* A)
{
    Action = A;
    ActionName = A ? A->objectName() : QString();
    Caption = A ? A->text() : QString();
}

bool TMenuItemNode::Contains(const TMenuItemNode* Other) const
{
    for (const TMenuItemNode* N = Other; N; N = N->FParent)
        if (N == this)
            return true;
    return false;
}

namespace {

// 0 for the root, 1 for its items, one more for each submenu above.
int LevelOf(const TMenuItemNode* Node)
{
    int Level = 0;
    for (const TMenuItemNode* N = Node->Parent(); N; N = N->Parent())
        ++Level;
    return Level;
}

// The levels Node and its items take: 1 for a node without items.
int LevelsOf(const TMenuItemNode& Node)
{
    int Below = 0;
    for (int I = 0; I < Node.Count(); ++I)
        Below = std::max(Below, LevelsOf(*Node.Child(I)));
    return Below + 1;
}

// Whether Levels levels put at Target by Mode stay within what a menu file holds.
bool FitsAt(const TMenuItemNode* Target, TMoveMode Mode, int Levels)
{
    // The moved node lands on Target's level, or one below it for mmLastChild, and its deepest
    // item Levels - 1 further down. Two levels put into a target at level 30 end at 30 + 1 + 2 - 1
    // = 32 and fit; at level 31 they would end at 33.
    return LevelOf(Target) + (Mode == mmLastChild ? 1 : 0) + Levels - 1 <= MaxMenuDepth;
}

}  // namespace

bool CanInsertAt(const TMenuItemNode& Root, const TMenuItemNode* Target, TMoveMode Mode)
{
    if (!Target)
        return false;
    // A last child needs a submenu parent as target, which may be the root. Before and after need
    // a target whose parent can hold the new sibling, so the root and detached nodes are refused.
    if (Mode == mmLastChild ? !Target->IsParent() : Target == &Root || !Target->Parent())
        return false;
    return FitsAt(Target, Mode, 1);
}

bool CanMoveTo(const TMenuItemNode& Root, const TMenuItemNode* Node, const TMenuItemNode* Target, TMoveMode Mode)
{
    // Contains is also true for Node itself. Without this test a node moved into its own subtree
    // would be cut off from the root and own itself.
    if (!Node || Node == &Root || !Node->Parent() || !CanInsertAt(Root, Target, Mode) || Node->Contains(Target))
        return false;
    // CanInsertAt measured the place for one level; here the full height of the moved subtree
    // counts.
    return FitsAt(Target, Mode, LevelsOf(*Node));
}

bool MoveTo(TMenuItemNode& Root, TMenuItemNode* Node, TMenuItemNode* Target, TMoveMode Mode)
{
    if (!CanMoveTo(Root, Node, Target, Mode))
        return false;
    TMenuItemNode* From = Node->Parent();
    std::unique_ptr<TMenuItemNode> Moved = From->Extract(From->IndexOf(Node));
    if (Mode == mmLastChild) {
        Target->Insert(Target->Count(), std::move(Moved));
    } else {
        TMenuItemNode* Into = Target->Parent();
        // Looked up after Extract, because taking Node out of the same list shifts its later
        // siblings. Moving A after C in A, B, C: the list is B, C by now, C has index 1, At is 2,
        // and the result is B, C, A.
        const int At = Into->IndexOf(Target) + (Mode == mmAfter ? 1 : 0);
        Into->Insert(At, std::move(Moved));
    }
    return true;
}

// The new node has neither name nor caption, so it counts as an empty submenu until the caller
// fills it.
TMenuItemNode* InsertAt(TMenuItemNode& Root, TMenuItemNode* Target, TMoveMode Mode)
{
    if (!CanInsertAt(Root, Target, Mode))
        return nullptr;
    if (Mode == mmLastChild)
        return Target->AddChild();
    TMenuItemNode* Into = Target->Parent();
    return Into->AddChild(Into->IndexOf(Target) + (Mode == mmAfter ? 1 : 0));
}

// ---- files

QString ReadMenuFile(const QByteArray& Bytes, TMenuItemNode& Root, const TActionLookup& Find)
{
    Root.Clear();
    auto XML = TCustomTree::New<TXMLTree>();
    TMemoryStream Stream(Bytes);
    QString Damage;
    try {
        XML->LoadFromStream(&Stream);
        if (XML->EndedOpen())
            Damage = QStringLiteral("要素の途中で切れています");
    } catch (const Exception& E) {
        qCWarning(lcMenus).noquote() << "menu file damaged:" << E.Message();
        Damage = QStringLiteral("XML として読めません");
    }
    // Goes on after a failed load, so that items parsed before the damage can still reach Root.
    // The first reason found is the one answered: XML damage comes before a missing menu element,
    // nesting and entry count.
    TXMLNode* Document = nullptr;
    if (!XML->FindElement(QStringLiteral("item"), nullptr, Document, fsChildren))
        return Damage.isEmpty() ? QStringLiteral("メニューの要素がありません") : Damage;
    TReadLimits Limits;
    ReadEntries(Document, Root, Find, Limits, 1);
    if (Damage.isEmpty() && Limits.TooDeep)
        Damage = QStringLiteral("サブメニューの入れ子が %1 段を超えています").arg(MaxMenuDepth);
    if (Damage.isEmpty() && Limits.TooMany)
        Damage = QStringLiteral("項目が %1 個を超えています").arg(MaxMenuEntries);
    return Damage;
}

QByteArray WriteMenuFile(const TMenuItemNode& Root)
{
    QString Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n");
    QString Body;
    WriteEntries(Root, 0, Body);
    // The root stands for the menu itself: its caption is not part of the file.
    const QString RootCaption =
        Root.Caption.isEmpty()
            ? QString()
            : QStringLiteral("  <caption>") + EncodeHTMLEntities(Root.Caption) + QStringLiteral("</caption>\r\n");
    // The root's caption is written ahead of the items, so the first match is the root's even
    // where an item has the same caption.
    if (!RootCaption.isEmpty())
        Body.remove(Body.indexOf(RootCaption), RootCaption.size());
    qsizetype Dropped = 0;
    Text += DropXMLControls(Body, Dropped);
    // Each UTF-16 unit follows the mark low byte first: U+3042 becomes the bytes 42 30.
    QByteArray Bytes("\xFF\xFE", 2);
    for (const QChar C : Text) {
        Bytes.append(char(C.unicode() & 0xFF));
        Bytes.append(char(C.unicode() >> 8));
    }
    return Bytes;
}

// The result says whether a file could be opened, not whether it is whole; callers must look at
// Damage as well. On false, Root is untouched.
bool LoadMenuFile(const QString& FileName, TMenuItemNode& Root, const TActionLookup& Find, QString* Damage)
{
    if (Damage)
        Damage->clear();
    QFile F(FileName);
    if (!F.exists())
        return false;
    if (!F.open(QIODevice::ReadOnly)) {
        qCWarning(lcMenus).noquote() << "menu file not read:" << FileName;
        return false;
    }
    // Checked before readAll, so an oversized file is not taken into memory. Root keeps its former
    // content on this path.
    if (F.size() > MaxFileSize) {
        if (Damage)
            *Damage = QStringLiteral("%1 バイトを超えています").arg(MaxFileSize);
        return true;
    }
    NoteFileRead(FileName);
    const QByteArray Bytes = F.readAll();
    const QString Why = ReadMenuFile(Bytes, Root, Find);
    if (!Why.isEmpty()) {
        qCWarning(lcMenus).noquote() << "menu file damaged:" << FileName << Why;
        if (Damage)
            *Damage = Why;
    } else {
        // Bytes that are no text are kept aside before the next save all the same.
        CheckTextBytes(FileName, Bytes);
    }
    return true;
}

void SaveMenuFile(const QString& FileName, const TMenuItemNode& Root)
{
    try {
        SaveStateFile(FileName, WriteMenuFile(Root));
    } catch (const EFileSaveError& E) {
        // Keeps the exception type and error number, and adds the file name and reason to the
        // message.
        throw EFileSaveError(QStringLiteral("%1 を保存できません: %2").arg(FileName, FileWriteReason(E.Errno())), E.Errno());
    }
}

// ---- menus

void LoadFromMenu(QMenu* Menu, TMenuItemNode& Root)
{
    Root.Clear();
    for (QAction* A : Menu->actions()) {
        TMenuItemNode* Node = Root.AddChild();
        if (A->isSeparator()) {
            Node->Caption = QStringLiteral("-");
        } else if (QMenu* Sub = A->menu()) {
            LoadFromMenu(Sub, *Node);
            Node->Caption = A->text();
        } else if (const QString Unknown = A->property(PUnknown).toString(); !Unknown.isEmpty()) {
            // The item's own text will not do: ApplyToMenu shows the command name there when the
            // caption is empty.
            Node->ActionName = Unknown;
            Node->Caption = A->property("wlxCaption").toString();
        } else if (auto* Command = A->property(PCommand).value<QAction*>()) {
            // The node gets the real command, not the item standing for it. SetAction also
            // overwrites Caption with the command's text, so the item's caption must be set
            // afterwards.
            Node->SetAction(Command);
            Node->Caption = A->property("wlxCaption").toString();
        } else {
            Node->SetAction(A);
        }
    }
}

void ApplyToMenu(const TMenuItemNode& Root, QMenu* Menu)
{
    // Items this function made before go with their menu; designed commands stay with the window.
    for (QAction* A : Menu->actions())
        if (A->parent() == Menu || (A->menu() && A->menu()->parent() == Menu))
            A->deleteLater();
    Menu->clear();
    for (int I = 0; I < Root.Count(); ++I) {
        const TMenuItemNode* N = Root.Child(I);
        if (N->IsSeparator()) {
            Menu->addSeparator();
        } else if (N->IsParent()) {
            QMenu* Sub = new QMenu(N->Caption, Menu);
            ApplyToMenu(*N, Sub);
            Menu->addMenu(Sub);
        } else if (!N->Action) {
            auto* Placeholder = new QAction(N->Caption.isEmpty() ? N->ActionName : N->Caption, Menu);
            Placeholder->setEnabled(false);
            Placeholder->setProperty(PUnknown, N->ActionName);
            Placeholder->setProperty("wlxCaption", N->Caption);
            Menu->addAction(Placeholder);
        } else if (N->Caption.isEmpty() || N->Caption == N->Action->text()) {
            // The command itself is added when no other caption is wanted, so it needs none of the
            // mirroring below. LoadFromMenu later reads an empty caption back as the command's
            // text.
            Menu->addAction(N->Action);
        } else {
            // The command under the caption the file gives it.
            QAction* Command = N->Action;
            auto* Item = new QAction(N->Caption, Menu);
            Item->setIcon(Command->icon());
            Item->setEnabled(Command->isEnabled());
            Item->setCheckable(Command->isCheckable());
            Item->setChecked(Command->isChecked());
            Item->setProperty(PCommand, QVariant::fromValue(Command));
            Item->setProperty("wlxCaption", N->Caption);
            // Command and Item serve as context objects: Qt drops a connection when either end is
            // destroyed, so neither lambda runs after that.
            QObject::connect(Item, &QAction::triggered, Command, [Command] { Command->trigger(); });
            QObject::connect(Command, &QAction::changed, Item, [Item, Command] {
                // The text is not passed on, so the item keeps the caption from the file.
                Item->setEnabled(Command->isEnabled());
                Item->setChecked(Command->isChecked());
            });
            Menu->addAction(Item);
        }
    }
}

const std::vector<TEditableMenu>& EditableMenus()
{
    static const std::vector<TEditableMenu> Menus = {
        {u"pmenuExtendedContext", u"拡張コンテキストメニュー", u"MenuExtContext.xml"},
        {u"pmenuTabsBrowser", u"ブラウザタブメニュー", u"MenuBrowserTab.xml"},
    };
    return Menus;
}

void LoadPopupMenus(QWidget* Window, const QString& DataPath, const TActionLookup& Find, const TMenuFileDamaged& OnDamaged)
{
    if (DataPath.isEmpty())
        return;
    for (const TEditableMenu& M : EditableMenus()) {
        QMenu* Menu = Window->findChild<QMenu*>(QString::fromUtf16(M.MenuName));
        if (!Menu)
            continue;
        TMenuItemNode Root;
        // Joined without a separator, so DataPath has to end in one.
        const QString File = DataPath + QString::fromUtf16(M.FileName);
        QString Damage;
        if (!LoadMenuFile(File, Root, Find, &Damage))
            continue;
        // A partly read tree is dropped with Root, so the menu does not end up with half its
        // items.
        if (Damage.isEmpty()) {
            ApplyToMenu(Root, Menu);
            continue;
        }
        // The designed menu stays; the file's bytes are kept as ".bad", and where they cannot
        // be moved the next save keeps a copy before it writes.
        const QString Kept = MoveDamagedFileAside(File, Damage);
        if (Kept.isEmpty())
            NoteDamagedFile(File, Damage);
        // OnDamaged defaults to an empty std::function, and calling an empty one throws.
        if (OnDamaged)
            OnDamaged(QString::fromUtf16(M.Title), File, Damage, Kept.isEmpty() ? File : Kept);
    }
}

}  // namespace PopupMenus
