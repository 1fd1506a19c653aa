#include "bookmarks/BookmarkMenus.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include "support/MenuItems.h"
#include "support/StoreTesting.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

namespace {

QByteArray Sha256(const QString& Name)
{
    return QCryptographicHash::hash(ReadFileBytes(Name), QCryptographicHash::Sha256);
}

TBaseBookmarkNode* Add(TBookmarkMenuTree* T, TBaseBookmarkNode* Parent, int32_t Kind, const QString& Caption,
                       const QString& Href = QString())
{
    TBaseBookmarkNode* N = T->AddNode(Parent, amAddChildLast, Kind);
    N->SetCaption(Caption);
    if (auto* B = dynamic_cast<TBookmarkItemNode*>(N))
        B->Href = Href;
    return N;
}

// O (page options of its own) > M (the menu folder) > b, a, Empty, Sub (Inner, s), an alias of
// top, c; top lies outside the menu folder. Written as XBEL, so aliases are bound by the load.
QByteArray SampleXBEL()
{
    auto T = TCustomTree::New<TBookmarkMenuTree>();
    auto* O = static_cast<TBookmarkFolderNode*>(Add(T.get(), nullptr, ntFolder, QStringLiteral("O")));
    O->UseOptions = true;
    O->Securities = 0x11;
    O->AutoUpdateInterval = 30;
    auto* M = static_cast<TBookmarkFolderNode*>(Add(T.get(), O, ntFolder, QStringLiteral("M")));
    Add(T.get(), M, ntItem, QStringLiteral("b"), QStringLiteral("http://b.example/"));
    Add(T.get(), M, ntItem, QStringLiteral("a"), QStringLiteral("http://a.example/"));
    Add(T.get(), M, ntFolder, QStringLiteral("Empty"));
    TBaseBookmarkNode* Sub = Add(T.get(), M, ntFolder, QStringLiteral("Sub"));
    Add(T.get(), Sub, ntFolder, QStringLiteral("Inner"));
    Add(T.get(), Sub, ntItem, QStringLiteral("s"), QStringLiteral("http://s.example/"));
    auto* Alias = static_cast<TBookmarkAliasNode*>(T->AddNode(M, amAddChildLast, ntAlias));
    Add(T.get(), M, ntItem, QStringLiteral("c"), QStringLiteral("http://c.example/"));
    auto* Top = static_cast<TBookmarkItemNode*>(Add(T.get(), nullptr, ntItem, QStringLiteral("top"), QStringLiteral("http://top.example/")));
    Top->Id = 1;
    Alias->Bind(Top);
    T->GetRootNode()->SetSpecialFolderSilently(0, M);
    TMemoryStream S;
    T->SaveToXMLStream(&S);
    return S.Bytes();
}

// The first node of that caption that is no alias (an alias shows its bookmark's caption).
TBaseBookmarkNode* FindNode(TBookmarkMenuTree* T, const QString& Caption)
{
    for (TBaseBookmarkNode* N = T->GetFirstNode(); N; N = T->GetNextNode(N))
        if (N->GetCaption() == Caption && N->GetNodeType() != ntAlias)
            return N;
    return nullptr;
}

// A bookmark menu on a temporary data folder, as the main window sets it up: OnOpen loads the
// bookmark file (an error is shown and the window goes on), OnClose saves it.
struct TMenuFixture : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        FileName = Dir.filePath(QStringLiteral("Bookmark.xml"));
        Menu.SetTargetMenuItem(&Target);
        Menu.OnOpen = [this](TBaseMenuCreator*) {
            try {
                Menu.LoadFromFile(FileName);
            } catch (const Exception& E) {
                Errors << E.Message();
            }
        };
        Menu.OnClose = [this](TBaseMenuCreator*) { Menu.SaveToFile(FileName); };
    }
    QTemporaryDir Dir;
    QString FileName;
    QMenu Target;
    TTBBookmarkMenu Menu;
    QStringList Errors;
};

}  // namespace

// A damaged bookmark file, one cut short and an HTML page without xbel are refused, and
// quitting afterwards writes none of them over: the bytes stay exactly as they were.
TEST_F(TMenuFixture, FileThatFailedToLoadIsNeverSavedOver)
{
    for (const QByteArray& Bytes : {QByteArray("<?xml version=\"1.0\"?>\n<xbe"), QByteArray("\x00\x01\xFF garbage", 12),
                                    QByteArray("<html><body><dl><dt><a href=\"http://x/\">x</a></dl></body></html>"),
                                    // cut short: what is there reads, but it is not the whole file
                                    QByteArray("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><folder><title>cut")}) {
        SCOPED_TRACE(Bytes.left(60).toStdString());
        EXPECT_TRUE(WriteFileBytes(FileName, Bytes));
        const QByteArray Before = Sha256(FileName);
        Errors.clear();
        Menu.Open();
        EXPECT_EQ(Errors.size(), 1);
        EXPECT_EQ(Menu.NotLoadedFile(), QFileInfo(FileName).absoluteFilePath());
        Menu.Close();
        EXPECT_EQ(Sha256(FileName), Before);
        EXPECT_FALSE(QFile::exists(FileName + QStringLiteral(".bak")));
        EXPECT_FALSE(Menu.SaveBookmarkFile(FileName));
        // Another name may still be written.
        EXPECT_TRUE(Menu.SaveBookmarkFile(Dir.filePath(QStringLiteral("Other.xml"))));
    }
    // The same names under the .htm extension: refused too, never an empty tree.
    const QString Htm = Dir.filePath(QStringLiteral("list.HTM"));
    EXPECT_TRUE(WriteFileBytes(Htm, "<html><body>no bookmarks</body></html>"));
    EXPECT_THROW(Menu.LoadFromFile(Htm), Exception);
}

TEST_F(TMenuFixture, FirstSaveOverAFileKeepsABackup)
{
    EXPECT_TRUE(WriteFileBytes(FileName, SampleXBEL()));
    const QByteArray Original = ReadFileBytes(FileName);
    Menu.Open();
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    Add(Menu.GetTree(), nullptr, ntItem, QStringLiteral("new"), QStringLiteral("http://new.example/"));
    // No backup can be made (a folder stands in its place): the user's file is not written over.
    ASSERT_TRUE(QDir().mkdir(FileName + QStringLiteral(".bak")));
    EXPECT_THROW(Menu.SaveToFile(FileName), EFCreateError);
    EXPECT_EQ(ReadFileBytes(FileName), Original);
    ASSERT_TRUE(QDir().rmdir(FileName + QStringLiteral(".bak")));
    Menu.SaveToFile(FileName);
    EXPECT_EQ(ReadFileBytes(FileName + QStringLiteral(".bak")), Original);
    Add(Menu.GetTree(), nullptr, ntItem, QStringLiteral("newer"), QStringLiteral("http://newer.example/"));
    const QByteArray Saved = ReadFileBytes(FileName);
    Menu.Close();
    // The backup holds what was there before this session, not the session's first save.
    EXPECT_EQ(ReadFileBytes(FileName + QStringLiteral(".bak")), Original);
    EXPECT_NE(ReadFileBytes(FileName), Saved);
}

// A failed load keeps the bookmarks shown until then; the extension picks the format in any case.
TEST_F(TMenuFixture, LoadFormatsAndFailedLoadKeepsTheMenu)
{
    EXPECT_TRUE(WriteFileBytes(FileName, SampleXBEL()));
    Menu.Open();
    const QString Upper = Dir.filePath(QStringLiteral("Copy.XML"));
    QFile::copy(FileName, Upper);
    Menu.LoadFromFile(Upper);
    EXPECT_EQ(Target.actions().size(), 6);
    const QString Binary = Dir.filePath(QStringLiteral("Copy.dat"));
    Menu.SaveToFile(Binary);
    EXPECT_TRUE(ReadFileBytes(Binary).startsWith(QByteArray("\x11\0\0\0TBookmarkMenuTree", 21)));
    Menu.LoadFromFile(Binary);
    // The binary stream keeps no special folders: the menu shows the whole tree.
    ASSERT_EQ(Target.actions().size(), 2);
    EXPECT_EQ(Target.actions()[0]->text(), QStringLiteral("O"));

    const QString Bad = Dir.filePath(QStringLiteral("Bad.dat"));
    EXPECT_TRUE(WriteFileBytes(Bad, "not a tree"));
    EXPECT_THROW(Menu.LoadFromFile(Bad), Exception);
    EXPECT_NE(FindItem(&Target, QStringLiteral("O")), nullptr);
    EXPECT_NE(FindNode(Menu.GetTree(), QStringLiteral("b")), nullptr);
}

// After every load the special-folder events fire as modified 0 and 2, then changed 0 and 2,
// on the new root with the handlers the old root had.
TEST_F(TMenuFixture, LoadHandsTheRootEventsOver)
{
    EXPECT_TRUE(WriteFileBytes(FileName, SampleXBEL()));
    QStringList Events;
    TBookmarkRootNode* First = Menu.GetTree()->GetRootNode();
    First->OnSpecialFolderModified = [&](TBookmarkRootNode* R, uint8_t K) {
        Events << QStringLiteral("M%1%2").arg(K).arg(R == Menu.GetTree()->GetRootNode());
    };
    First->OnSpecialFolderChanged = [&](TBookmarkRootNode* R, uint8_t K) {
        Events << QStringLiteral("C%1%2").arg(K).arg(R == Menu.GetTree()->GetRootNode());
    };
    Menu.Open();
    EXPECT_EQ(Events, (QStringList{QStringLiteral("M01"), QStringLiteral("M21"), QStringLiteral("C01"), QStringLiteral("C21")}));
}

TEST_F(TMenuFixture, ItemsShowTheMenuFolder)
{
    EXPECT_TRUE(WriteFileBytes(FileName, SampleXBEL()));
    Menu.Open();
    // The empty top-level folder is hidden; inside a submenu an empty folder shows.
    TTBCustomItem* Empty = FindItem(&Target, QStringLiteral("Empty"));
    ASSERT_TRUE(Empty);
    EXPECT_FALSE(Empty->isVisible());
    TTBCustomItem* Sub = FindItem(&Target, QStringLiteral("Sub"));
    ASSERT_TRUE(Sub && Sub->SubMenu());
    Q_EMIT Sub->SubMenu()->aboutToShow();
    ASSERT_TRUE(FindItem(Sub->SubMenu(), QStringLiteral("Inner")));
    EXPECT_TRUE(FindItem(Sub->SubMenu(), QStringLiteral("Inner"))->isVisible());
    // A bookmark and an alias of one (whose bookmark lies outside the menu folder) both show
    // the bookmark's address as hint.
    EXPECT_EQ(FindItem(&Target, QStringLiteral("b"))->Hint(), QStringLiteral("http://b.example/"));
    TTBCustomItem* Alias = FindItem(&Target, QStringLiteral("top"));
    ASSERT_TRUE(Alias);
    EXPECT_EQ(Alias->Hint(), QStringLiteral("http://top.example/"));
    EXPECT_EQ(Alias->MaxWidth(), 300);

    // A caption wider than MaxWidth is cut with an ellipsis; the full one stays the caption.
    Menu.MaxWidth = 40;
    FindNode(Menu.GetTree(), QStringLiteral("c"))->SetCaption(QString(200, u'w'));
    Menu.Rebuild();
    TTBCustomItem* Long = nullptr;
    for (QAction* A : Target.actions())
        if (auto* I = qobject_cast<TTBCustomItem*>(A); I && I->Caption() == QString(200, u'w'))
            Long = I;
    ASSERT_TRUE(Long);
    EXPECT_TRUE(Long->text().endsWith(QChar(0x2026)));
}

// The bookmark the menu opens is the tree's own node: its data carries the page options of the
// folder above the menu folder, and choosing it stamps Visited on it and nowhere else, also
// after the tree was re-sorted under the menu and after its alias was chosen.
TEST_F(TMenuFixture, SelectionReachesTheTreeNode)
{
    EXPECT_TRUE(WriteFileBytes(FileName, SampleXBEL()));
    std::vector<TBookmarkItemData> Opened;
    std::vector<TBookmarkItemNode*> Nodes;
    Menu.OnSelected = [&](TBaseMenuCreator*, TBookmarkItemNode* Node, bool& Visited, bool&) {
        TBookmarkItemData Data;
        GetBookmarkItemData(Node, Data);
        Opened.push_back(Data);
        Nodes.push_back(Node);
        Visited = true;
    };
    Menu.Open();
    TBookmarkMenuTree* Tree = Menu.GetTree();

    TTBCustomItem* B = FindItem(&Target, QStringLiteral("b"));
    ASSERT_TRUE(B);
    B->trigger();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Nodes[0], FindNode(Tree, QStringLiteral("b")));
    EXPECT_EQ(Opened[0].URL, QStringLiteral("http://b.example/"));
    EXPECT_TRUE(Opened[0].UseOptions);
    EXPECT_EQ(Opened[0].Securities, TBrowserSecurities(0x11));
    EXPECT_EQ(Opened[0].AutoUpdateInterval, 30);
    EXPECT_EQ(B->ImageIndex(), 8);

    // A header sort re-orders the tree's lists and reports nothing: the menu still shows the
    // old order, and each of its items still reaches its own bookmark.
    Tree->SetSort([](const TCustomNode* A, const TCustomNode* C) {
        return static_cast<const TBaseMenuNode*>(A)->GetCaption().compare(static_cast<const TBaseMenuNode*>(C)->GetCaption());
    }, false);
    Tree->SetSort(nullptr, false);
    TTBCustomItem* C = FindItem(&Target, QStringLiteral("c"));
    ASSERT_TRUE(C);
    C->trigger();
    FindItem(&Target, QStringLiteral("top"))->trigger();
    for (const char* Name : {"a", "s"}) {
        auto* N = dynamic_cast<TBookmarkItemNode*>(FindNode(Tree, QString::fromLatin1(Name)));
        ASSERT_TRUE(N);
        EXPECT_EQ(N->Visited, 0) << Name;
    }
    EXPECT_NE(static_cast<TBookmarkItemNode*>(FindNode(Tree, QStringLiteral("c")))->Visited, 0);
    EXPECT_NE(static_cast<TBookmarkItemNode*>(FindNode(Tree, QStringLiteral("top")))->Visited, 0);
    ASSERT_EQ(Nodes.size(), 3u);
    EXPECT_EQ(Nodes[2], FindNode(Tree, QStringLiteral("top")));
    // The alias's bookmark lies outside the options folder: no options for it.
    EXPECT_FALSE(Opened[2].UseOptions);
}

// A structural change cuts every copy off its source at once and rebuilds the menu once the
// change is over; an old item chosen in between opens nothing.
TEST_F(TMenuFixture, StructuralChangeRebuildsTheMenu)
{
    EXPECT_TRUE(WriteFileBytes(FileName, SampleXBEL()));
    int Selected = 0;
    Menu.OnSelected = [&](TBaseMenuCreator*, TBookmarkItemNode*, bool& Visited, bool&) {
        ++Selected;
        Visited = true;
    };
    Menu.Open();
    TBookmarkMenuTree* Tree = Menu.GetTree();
    const QPointer<TTBCustomItem> A = FindItem(&Target, QStringLiteral("a"));
    ASSERT_TRUE(A);
    Tree->DeleteNode(FindNode(Tree, QStringLiteral("a")));
    A->trigger();
    EXPECT_EQ(Selected, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(A.isNull());
    EXPECT_EQ(FindItem(&Target, QStringLiteral("a")), nullptr);
    FindItem(&Target, QStringLiteral("b"))->trigger();
    EXPECT_EQ(Selected, 1);

    // A new bookmark in the menu folder appears after the rebuild.
    Add(Tree, static_cast<TBaseBookmarkNode*>(Tree->GetRootNode()->GetSpecialFolder(0)), ntItem, QStringLiteral("d"),
        QStringLiteral("http://d.example/"));
    QCoreApplication::processEvents();
    EXPECT_NE(FindItem(&Target, QStringLiteral("d")), nullptr);
}

TEST_F(TMenuFixture, LinkBarDropDownFillsOnceWithTreeNodes)
{
    EXPECT_TRUE(WriteFileBytes(FileName, SampleXBEL()));
    TBookmarkItemNode* Chosen = nullptr;
    Menu.OnSelected = [&](TBaseMenuCreator*, TBookmarkItemNode* Node, bool&, bool&) { Chosen = Node; };
    Menu.Open();
    TBookmarkMenuTree* Tree = Menu.GetTree();
    std::vector<TTBCustomItem*> Made;
    int Fills = 0;
    Menu.OnCreatedToolbarMenuItems = [&](TBaseMenuCreator*, const std::vector<TTBCustomItem*>& Items) {
        ++Fills;
        Made = Items;
    };
    TTBCustomItem Button(ntFolder, nullptr);
    Button.Tag = FindNode(Tree, QStringLiteral("Sub"));
    Button.OnClick = [&](TTBCustomItem* S) { Menu.FillLinkBarSubmenu(S); };
    Q_EMIT Button.SubMenu()->aboutToShow();
    Q_EMIT Button.SubMenu()->aboutToShow();
    EXPECT_EQ(Fills, 1);
    ASSERT_EQ(Made.size(), 2u);
    EXPECT_EQ(Made[0]->Tag, FindNode(Tree, QStringLiteral("Inner")));
    Made[1]->trigger();
    EXPECT_EQ(Chosen, FindNode(Tree, QStringLiteral("s")));

    // After a structural change the drop-down's items hold no node any more.
    Chosen = nullptr;
    Tree->DeleteNode(FindNode(Tree, QStringLiteral("s")));
    Made[1]->trigger();
    EXPECT_EQ(Chosen, nullptr);
    EXPECT_EQ(Made[1]->Tag, nullptr);
}

// The copy holds what the menu has opened (each level when it is shown), and still leads to the
// tree; an item knows it opens a submenu before its level is copied.
TEST_F(TMenuFixture, CopyGrowsAsTheMenuOpens)
{
    Menu.Open();
    TBookmarkMenuTree* Tree = Menu.GetTree();
    TBaseBookmarkNode* A = Add(Tree, nullptr, ntFolder, QStringLiteral("A"));
    TBaseBookmarkNode* B = Add(Tree, A, ntFolder, QStringLiteral("B"));
    TBaseBookmarkNode* C = Add(Tree, B, ntFolder, QStringLiteral("C"));
    TBaseBookmarkNode* D = Add(Tree, C, ntItem, QStringLiteral("d"), QStringLiteral("http://d.example/"));
    TBookmarkItemNode* Chosen = nullptr;
    Menu.OnSelected = [&](TBaseMenuCreator*, TBookmarkItemNode* Node, bool&, bool&) { Chosen = Node; };
    Menu.Rebuild();
    EXPECT_EQ(Menu.MenuCopy()->Count(), 1);
    TTBCustomItem* ItemA = FindItem(&Target, QStringLiteral("A"));
    ASSERT_TRUE(ItemA);
    ASSERT_TRUE(ItemA->SubMenu());
    Q_EMIT ItemA->SubMenu()->aboutToShow();
    EXPECT_EQ(Menu.MenuCopy()->Count(), 2);
    TTBCustomItem* ItemB = FindItem(ItemA->SubMenu(), QStringLiteral("B"));
    ASSERT_TRUE(ItemB && ItemB->SubMenu());
    Q_EMIT ItemB->SubMenu()->aboutToShow();
    EXPECT_EQ(Menu.MenuCopy()->Count(), 3);
    TTBCustomItem* ItemC = FindItem(ItemB->SubMenu(), QStringLiteral("C"));
    Q_EMIT ItemC->SubMenu()->aboutToShow();
    EXPECT_EQ(Menu.MenuCopy()->Count(), 4);
    FindItem(ItemC->SubMenu(), QStringLiteral("d"))->trigger();
    EXPECT_EQ(Chosen, D);
    EXPECT_EQ(Menu.SourceNode(Menu.MenuCopy()->GetNode(1)), B);

    // Built fully, the copy is whole at once.
    Menu.FullyBuild = true;
    Menu.Rebuild();
    EXPECT_EQ(Menu.MenuCopy()->Count(), 4);
}
