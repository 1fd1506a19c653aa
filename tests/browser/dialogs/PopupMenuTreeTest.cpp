#include "browser/dialogs/PopupMenuTree.h"
#include "browser/dialogs/PopupCustomizer.h"

#include "settings/WendlarixOptions.h"
#include "support/WhenShown.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PopupMenus;

namespace {

// Commands of a window, looked up by name.
struct TCommands {
    TCommands()
    {
        for (const char16_t* N : {u"actionBrowserBack", u"actionBrowserForward", u"actionBrowserTabClose"}) {
            auto* A = new QAction(QString::fromUtf16(N).mid(6) + QStringLiteral("(&X)"), &Window);
            A->setObjectName(QString::fromUtf16(N));
        }
    }
    QAction* Find(const QString& Name) const { return Window.findChild<QAction*>(Name, Qt::FindDirectChildrenOnly); }
    TActionLookup Lookup() const
    {
        return [this](const QString& Name) { return Find(Name); };
    }
    std::vector<TCommandEntry> Entries() const
    {
        std::vector<TCommandEntry> E;
        for (QAction* A : Window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
            E.push_back(
                {A, A->objectName() == u"actionBrowserTabClose" ? u"Tab"_qs : u"Browser"_qs, u"hint"_qs, 0x30000001});
        return E;
    }
    QMainWindow Window;
};

// The tree as text: captions, "-" for separators, "[name]" for commands, children in brackets.
QString Shape(const TMenuItemNode& Node)
{
    QStringList Parts;
    for (int I = 0; I < Node.Count(); ++I) {
        const TMenuItemNode* C = Node.Child(I);
        QString S = C->Caption;
        if (!C->ActionName.isEmpty())
            S += u'[' + C->ActionName + (C->Action ? QString() : QStringLiteral("?")) + u']';
        if (C->Count() > 0)
            S += u'{' + Shape(*C) + u'}';
        Parts << S;
    }
    return Parts.join(u' ');
}

QByteArray Utf16File(const QString& Text)
{
    QByteArray B("\xFF\xFE", 2);
    B.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    return B;
}

}  // namespace

// The file is UTF-16LE with a BOM, two blanks a level, caption before action; it reads back
// into the same tree, captions with "&", "<" and entity-like text included.
TEST(PopupMenuTreeTest, MenuFileRoundTrips)
{
    TCommands C;
    TMenuItemNode Root;
    Root.AddChild()->SetAction(C.Find(u"actionBrowserBack"_qs));
    Root.AddChild()->Caption = u"-"_qs;
    TMenuItemNode* Sub = Root.AddChild();
    Sub->Caption = u"A & B <c> &copy; &amp;"_qs;
    Sub->AddChild()->SetAction(C.Find(u"actionBrowserForward"_qs));
    Sub->Child(0)->Caption = u"進む"_qs;
    const QByteArray File = WriteMenuFile(Root);
    ASSERT_TRUE(File.startsWith("\xFF\xFE"));
    const QString Text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(File.constData() + 2), (File.size() - 2) / 2);
    EXPECT_EQ(Text, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                    "<item>\r\n"
                    "  <item>\r\n"
                    "    <caption>BrowserBack(&amp;X)</caption>\r\n"
                    "    <action>actionBrowserBack</action>\r\n"
                    "  </item>\r\n"
                    "  <item>\r\n"
                    "    <caption>-</caption>\r\n"
                    "  </item>\r\n"
                    "  <item>\r\n"
                    "    <caption>A &amp; B &lt;c&gt; &amp;copy; &amp;amp;</caption>\r\n"
                    "    <item>\r\n"
                    "      <caption>進む</caption>\r\n"
                    "      <action>actionBrowserForward</action>\r\n"
                    "    </item>\r\n"
                    "  </item>\r\n"
                    "</item>\r\n"_qs);
    TMenuItemNode Read;
    ReadMenuFile(File, Read, C.Lookup());
    EXPECT_EQ(Shape(Read), Shape(Root));
    EXPECT_EQ(Read.Child(2)->Caption, u"A & B <c> &copy; &amp;");
    EXPECT_EQ(Read.Child(0)->Action, C.Find(u"actionBrowserBack"_qs));
}

// Hand edits: no caption gives an empty one, named entities decode, unknown elements are
// skipped, an unknown command is kept by name and written back.
TEST(PopupMenuTreeTest, HandEditedFilesAreReadTolerantly)
{
    TCommands C;
    struct TCase {
        const char16_t* Body;
        const char16_t* Shape;
    };
    const TCase Cases[] = {
        {u"<item><item><action>actionBrowserBack</action></item></item>", u"[actionBrowserBack]"},
        {u"<item><item><caption>&copy; 2&amp;3</caption></item></item>", u"© 2&3"},
        {u"<item><note>x<item><caption>hidden</caption></item></note><item><caption>P</caption><extra/>"
         u"<item><caption>-</caption></item></item></item>",
         u"P{-}"},
        {u"<item><item><caption>New</caption><action>actionFromTheFuture</action></item></item>",
         u"New[actionFromTheFuture?]"},
        {u"<item><item><caption>cut", u"cut"},  // cut short: what was read stays
        {u"no markup at all", u""},
        {u"<item><item><caption>S</caption><action>actionBrowserBack</action><item><caption>in</caption></item></"
         u"item></item>",
         u"S[actionBrowserBack]"},
    };
    for (const TCase& T : Cases) {
        TMenuItemNode Root;
        ReadMenuFile(Utf16File(QStringLiteral("<?xml version=\"1.0\"?>") + QString::fromUtf16(T.Body)), Root,
                     C.Lookup());
        EXPECT_EQ(Shape(Root), QString::fromUtf16(T.Shape)) << QString::fromUtf16(T.Body).toStdString();
    }
    TMenuItemNode Root;
    ReadMenuFile(Utf16File(QString::fromUtf16(Cases[3].Body)), Root, C.Lookup());
    TMenuItemNode Again;
    ReadMenuFile(WriteMenuFile(Root), Again, C.Lookup());
    EXPECT_EQ(Again.Child(0)->ActionName, u"actionFromTheFuture");
    // UTF-8 files written by hand read too.
    TMenuItemNode Utf8;
    ReadMenuFile(
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><item><item><caption>\xE6\x88\xBB\xE3\x82\x8B</caption>"
                   "</item></item>"),
        Utf8, C.Lookup());
    EXPECT_EQ(Shape(Utf8), u"戻る");
}

TEST(PopupMenuTreeTest, MovesFollowTheDropRules)
{
    struct TCase {
        int Node, Target;
        TMoveMode Mode;
        bool Done;
        const char16_t* Shape;
    };
    // Rows: 0 "a"[cmd], 1 "-", 2 "P"{3 "b"[cmd]}, 4 "Q"{}.
    const TCase Cases[] = {
        {0, 2, mmBefore, true, u"- a[x] P{b[x]} Q"},
        {0, 2, mmAfter, true, u"- P{b[x]} a[x] Q"},
        {0, 4, mmLastChild, true, u"- P{b[x]} Q{a[x]}"},
        {0, 1, mmLastChild, false, u"a[x] - P{b[x]} Q"},  // onto a separator
        {4, 0, mmLastChild, false, u"a[x] - P{b[x]} Q"},  // onto a command
        {2, 3, mmAfter, false, u"a[x] - P{b[x]} Q"},      // into its own subtree
        {3, 1, mmAfter, true, u"a[x] - b[x] P Q"},
    };
    for (const TCase& C : Cases) {
        TMenuItemNode Root;
        std::vector<TMenuItemNode*> Rows;
        auto Add = [&](TMenuItemNode* Parent, const QString& Caption, bool Command) {
            TMenuItemNode* N = Parent->AddChild();
            N->Caption = Caption;
            if (Command)
                N->ActionName = u"x"_qs;
            Rows.push_back(N);
            return N;
        };
        Add(&Root, u"a"_qs, true);
        Add(&Root, u"-"_qs, false);
        TMenuItemNode* P = Add(&Root, u"P"_qs, false);
        Add(P, u"b"_qs, true);
        Add(&Root, u"Q"_qs, false);
        EXPECT_EQ(MoveTo(Root, Rows[size_t(C.Node)], Rows[size_t(C.Target)], C.Mode), C.Done);
        EXPECT_EQ(Shape(Root).remove(u'?'), QString::fromUtf16(C.Shape)) << C.Node << "->" << C.Target;
    }
}

TEST(PopupMenuTreeTest, MenusLoadAndApply)
{
    TCommands C;
    QMenu Menu;
    Menu.addAction(C.Find(u"actionBrowserBack"_qs));
    Menu.addSeparator();
    QMenu* Sub = Menu.addMenu(u"More"_qs);
    Sub->addAction(C.Find(u"actionBrowserForward"_qs));
    TMenuItemNode Root;
    LoadFromMenu(&Menu, Root);
    EXPECT_EQ(Shape(Root), u"BrowserBack(&X)[actionBrowserBack] - More{BrowserForward(&X)[actionBrowserForward]}");
    // Another caption for a command, an unknown command: both come back from the menu.
    Root.Child(0)->Caption = u"Back here"_qs;
    TMenuItemNode* Unknown = Root.AddChild();
    Unknown->Caption = u"Gone"_qs;
    Unknown->ActionName = u"actionGone"_qs;
    ApplyToMenu(Root, &Menu);
    ASSERT_EQ(Menu.actions().size(), 4);
    EXPECT_EQ(Menu.actions()[0]->text(), u"Back here");
    EXPECT_FALSE(Menu.actions()[3]->isEnabled());
    QSignalSpy Triggered(C.Find(u"actionBrowserBack"_qs), &QAction::triggered);
    Menu.actions()[0]->trigger();
    EXPECT_EQ(Triggered.count(), 1);
    TMenuItemNode Again;
    LoadFromMenu(&Menu, Again);
    EXPECT_EQ(Shape(Again), Shape(Root));
}

// A menu file is whole only when it is: submenus as deep as the bound read as they are, one
// level more, a cut inside an element or no menu at all are damage.
TEST(PopupMenuTreeTest, ReadingTellsADamagedFile)
{
    auto Nested = [](int Depth) -> QString {
        QString Body;
        for (int I = 0; I < Depth; ++I)
            Body += u"<item><caption>s</caption>"_qs;
        for (int I = 0; I < Depth; ++I)
            Body += u"</item>"_qs;
        return u"<item>"_qs + Body + u"</item>"_qs;
    };
    const struct {
        const char* Name;
        QString Body;
        bool Damaged;
    } Cases[] = {
        {"as deep as the bound", Nested(MaxMenuDepth), false},
        {"one level deeper", Nested(MaxMenuDepth + 1), true},
        {"cut inside an element", u"<item><item><caption>cut</cap"_qs, true},
        {"no menu element", u"<menu/>"_qs, true},
    };
    for (const auto& C : Cases) {
        TMenuItemNode Root;
        const QString Why = ReadMenuFile(Utf16File(u"<?xml version=\"1.0\"?>"_qs + C.Body), Root, {});
        EXPECT_EQ(!Why.isEmpty(), C.Damaged) << C.Name << ": " << Why.toStdString();
        if (!C.Damaged) {
            int Depth = 0;
            for (const TMenuItemNode* N = &Root; N->Count() > 0; N = N->Child(0))
                ++Depth;
            EXPECT_EQ(Depth, MaxMenuDepth) << C.Name;
        }
    }
}

// The start-up step: a menu file in the data folder replaces the menu's items; without one the
// menu keeps its designed items.
TEST(PopupMenuTreeTest, StartUpLoadsOnlyPresentFiles)
{
    TCommands C;
    QTemporaryDir Dir;
    auto* Tabs = new QMenu(&C.Window);
    Tabs->setObjectName(u"pmenuTabsBrowser"_qs);
    Tabs->addAction(C.Find(u"actionBrowserTabClose"_qs));
    auto* Context = new QMenu(&C.Window);
    Context->setObjectName(u"pmenuExtendedContext"_qs);
    Context->addAction(C.Find(u"actionBrowserBack"_qs));
    TMenuItemNode Root;
    Root.AddChild()->SetAction(C.Find(u"actionBrowserForward"_qs));
    Root.AddChild()->Caption = u"-"_qs;
    SaveMenuFile(Dir.path() + u"/MenuBrowserTab.xml"_qs, Root);
    LoadPopupMenus(&C.Window, Dir.path() + u'/', C.Lookup());
    ASSERT_EQ(Tabs->actions().size(), 2);
    EXPECT_EQ(Tabs->actions()[0], C.Find(u"actionBrowserForward"_qs));
    EXPECT_TRUE(Tabs->actions()[1]->isSeparator());
    ASSERT_EQ(Context->actions().size(), 1);
    EXPECT_EQ(Context->actions()[0], C.Find(u"actionBrowserBack"_qs));
}

// The dialog: add a separator and a parent, drop commands (not onto a separator), move, delete;
// OK writes both files; Cancel after a change asks and No keeps it open.
TEST(PopupMenuTreeTest, CustomizerEditsAndWritesTheMenuFiles)
{
    TCommands C;
    QTemporaryDir Dir;
    const QString Data = Dir.path() + u'/';
    auto* Tabs = new QMenu(&C.Window);
    Tabs->setObjectName(u"pmenuTabsBrowser"_qs);
    Tabs->addAction(C.Find(u"actionBrowserTabClose"_qs));
    TWendlarixOptions O;
    O.Tree()->SelectSection(u"PopupMenuCustomizer"_qs);
    O.Tree()->WriteString(u"vtActions.Header.Columns.Width"_qs, u"120, x"_qs);
    QStringList Asked;
    WhenShown<TformPopupCustomizer>([&](TformPopupCustomizer& Shown) {
        TformPopupCustomizer* D = &Shown;
        EXPECT_EQ(D->vtActions->columnWidth(0), 120);
        EXPECT_EQ(D->vtActions->columnWidth(1), 200);
        ASSERT_EQ(D->comboPopupMenus->count(), 2);
        D->comboPopupMenus->setCurrentIndex(1);
        TMenuItemTree* T = D->Current();
        ASSERT_EQ(T->Root.Count(), 1);
        D->SelectNode(T->Root.Child(0));
        D->actionAddSeparatorExecute();
        TMenuItemNode* Sep = T->Root.Child(1);
        EXPECT_TRUE(Sep->IsSeparator());
        // The command list: categories with their commands.
        QTreeWidgetItem* Category = D->vtActions->topLevelItem(0);
        ASSERT_NE(Category, nullptr);
        EXPECT_EQ(D->CommandOf(Category), nullptr);
        D->vtActions->setCurrentItem(Category->child(0));
        QAction* Dropped = D->CommandOf(Category->child(0));
        EXPECT_FALSE(D->DropCommand(Sep, mmLastChild));
        EXPECT_TRUE(D->DropCommand(Sep, mmAfter));
        EXPECT_EQ(T->Root.Child(2)->Action, Dropped);
        D->actionAddSubmenuParentItemExecute();
        TMenuItemNode* Parent = T->Root.Child(3);
        EXPECT_EQ(Parent->Caption, u"New Item");
        D->SelectNode(T->Root.Child(0));
        EXPECT_TRUE(D->MoveSelected(Parent, mmLastChild));
        EXPECT_EQ(Parent->Count(), 1);
        D->SelectNode(Sep);
        D->actionDeleteItemExecute();
        EXPECT_EQ(T->Root.Count(), 2);
        D->ConfirmDiscard = [&](const QString& Text) {
            Asked << Text;
            return false;
        };
        D->btnCancel->click();
        EXPECT_TRUE(D->isVisible());
        D->btnOK->click();
    });
    ASSERT_TRUE(ShowPopupCustomizer(&C.Window, O, Data, C.Entries()));
    EXPECT_EQ(Asked, QStringList{u"変更を破棄してもよろしいですか？"_qs});
    ASSERT_TRUE(QFile::exists(Data + u"MenuExtContext.xml"_qs));
    ASSERT_EQ(Tabs->actions().size(), 2);
    EXPECT_TRUE(Tabs->actions()[1]->menu());
    TMenuItemNode Read;
    ASSERT_TRUE(LoadMenuFile(Data + u"MenuBrowserTab.xml"_qs, Read, C.Lookup()));
    EXPECT_EQ(Read.Count(), 2);
    EXPECT_EQ(Read.Child(1)->Caption, u"New Item");
    EXPECT_EQ(Read.Child(1)->Child(0)->ActionName, u"actionBrowserTabClose");
    O.Tree()->SelectSection(u"PopupMenuCustomizer"_qs);
    EXPECT_EQ(O.Tree()->ReadString(u"vtActions.Header.Columns.Width"_qs, QString()), u"120, 200");
}

// The customizer nests submenus as deep as a menu file holds and no deeper: a menu built to the
// bound with the dialog's own commands is saved, and the next start reads it whole instead of
// setting it aside as damaged; an item one level further (moved or dropped in, alone or as the
// lowest of a submenu) is refused.
TEST(PopupMenuTreeTest, CustomizerNestsOnlyAsDeepAsTheFileHolds)
{
    TCommands C;
    QTemporaryDir Dir;
    const QString Data = Dir.path() + u'/';
    auto* Context = new QMenu(&C.Window);
    Context->setObjectName(u"pmenuExtendedContext"_qs);
    TWendlarixOptions O;
    QString Built;
    WhenShown<TformPopupCustomizer>([&](TformPopupCustomizer& Shown) {
        TformPopupCustomizer* D = &Shown;
        ASSERT_EQ(D->Current()->FileName, u"MenuExtContext.xml");
        TMenuItemNode& Root = D->Current()->Root;
        // A parent added beside the lowest one and moved into it, until the bound.
        D->actionAddSubmenuParentItemExecute();
        TMenuItemNode* Lowest = Root.Child(0);
        for (int Level = 2; Level <= MaxMenuDepth; ++Level) {
            D->SelectNode(Lowest);
            D->actionAddSubmenuParentItemExecute();
            TMenuItemNode* Added = Lowest->Parent()->Child(Lowest->Parent()->IndexOf(Lowest) + 1);
            ASSERT_TRUE(D->MoveSelected(Lowest, mmLastChild)) << Level;
            ASSERT_EQ(Lowest->Child(0), Added);
            Lowest = Added;
        }
        // Beside the lowest parent: a parent and a command are still at the bound.
        D->SelectNode(Lowest);
        D->actionAddSubmenuParentItemExecute();
        TMenuItemNode* Beside = D->Current()->Root.Child(0);
        while (Beside->Count() > 0)
            Beside = Beside->Child(Beside->Count() - 1);
        ASSERT_NE(Beside, Lowest);
        QTreeWidgetItem* Command = D->vtActions->topLevelItem(0)->child(0);
        D->vtActions->setCurrentItem(Command);
        EXPECT_TRUE(D->DropCommand(Lowest, mmBefore));
        // Into the lowest parent: refused as a move, as a command dropped in, and by the drop
        // the view offers.
        D->SelectNode(Beside);
        EXPECT_FALSE(D->vtMenuItems->CanDrop(D->ItemOf(Lowest), mmLastChild, false));
        EXPECT_FALSE(D->MoveSelected(Lowest, mmLastChild));
        EXPECT_FALSE(D->vtMenuItems->CanDrop(D->ItemOf(Lowest), mmLastChild, true));
        EXPECT_FALSE(D->DropCommand(Lowest, mmLastChild));
        EXPECT_EQ(Lowest->Count(), 0);
        // A submenu of two levels moves where its item stays at the bound, not a level lower.
        D->SelectNode(Root.Child(0));
        D->actionAddSubmenuParentItemExecute();
        TMenuItemNode* Two = Root.Child(1);
        Two->AddChild()->SetAction(C.Find(u"actionBrowserBack"_qs));
        D->SelectNode(Two);
        EXPECT_FALSE(D->vtMenuItems->CanDrop(D->ItemOf(Lowest), mmBefore, false));
        EXPECT_FALSE(D->MoveSelected(Lowest, mmBefore));
        EXPECT_TRUE(D->MoveSelected(Lowest->Parent(), mmBefore));
        Built = Shape(Root);
        D->btnOK->click();
    });
    ASSERT_TRUE(ShowPopupCustomizer(&C.Window, O, Data, C.Entries()));
    ASSERT_FALSE(Built.isEmpty());

    // The next start: the file is read whole and none is set aside.
    TCommands Next;
    auto* NextContext = new QMenu(&Next.Window);
    NextContext->setObjectName(u"pmenuExtendedContext"_qs);
    QStringList SetAside;
    LoadPopupMenus(&Next.Window, Data, Next.Lookup(),
                   [&](const QString&, const QString& File, const QString& Why, const QString&) { SetAside << File + Why; });
    EXPECT_TRUE(SetAside.isEmpty()) << SetAside.join(u'\n').toStdString();
    TMenuItemNode Read;
    QString Damage;
    ASSERT_TRUE(LoadMenuFile(Data + u"MenuExtContext.xml"_qs, Read, Next.Lookup(), &Damage));
    EXPECT_EQ(Damage, QString());
    EXPECT_EQ(Shape(Read), Built);
    const std::function<int(const QMenu*)> Levels = [&](const QMenu* M) {
        int Below = 0;
        for (const QAction* A : M->actions())
            Below = std::max(Below, A->menu() ? Levels(A->menu()) : 0);
        return Below + 1;
    };
    EXPECT_EQ(Levels(NextContext), MaxMenuDepth + 1);  // the menu itself and its submenus
}
