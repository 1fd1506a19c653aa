/*
 * Takes launcher tools from the tree to a running process: macro expansion as a plain function,
 * the menu built from the tree, the command a click yields, and the stream that stores the tools.
 * The fixture ties a menu to a target and records each chosen command in Chosen; its converter
 * answers macros from Values. The menu tests fill the tree first, then call Open and, where they
 * need items at once, CreateMenuItems, and look items up by caption. Items found before a rebuild
 * must be looked up again after it. The stream tests save one menu and load a second one, so
 * nothing can be left over from memory.
 */
#include "bookmarks/LaunchMenus.h"

#include "RUV/RuvPaths.h"
#include "bookmarks/SystemImageLists.h"

#include <QScopeGuard>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include "support/MenuItems.h"
#include "support/StoreTesting.h"

#include <gtest/gtest.h>

namespace {

const QStringList StandardMacros{QStringLiteral("$URL"), QStringLiteral("$EXENAME"), QStringLiteral("$EXEPATH"),
                                 QStringLiteral("$BOOKMARK")};

// Adds a tool under Parent, or at the top level when Parent is null. The cast holds because ntItem
// is the node type asked for. The tree keeps the node, so callers use the pointer without freeing
// it.
TLaunchItemNode* AddItem(TLaunchMenuTree* T, TBaseLaunchNode* Parent, const QString& Caption, const QString& Program,
                         const QString& Params = QString())
{
    auto* N = static_cast<TLaunchItemNode*>(T->AddNode(Parent, ntItem));
    N->SetCaption(Caption);
    N->Program = Program;
    N->Params = Params;
    return N;
}

// A launcher menu in a menu, with the browser's macros and a converter that answers from a table.
struct TLauncherFixture : testing::Test {
    void SetUp() override
    {
        TLaunchMacroList M;
        M.MacroList = StandardMacros;
        Menu.SetMacros(&M);
        Menu.SetTargetMenuItem(&Target);
        // A macro without an entry in Values gets an empty string, so it vanishes from the
        // parameters. Tests set just the values they need.
        Menu.OnMacroConvert = [this](const QString& Macro, QString& S) { S = Values.value(Macro); };
        Menu.OnSelected = [this](TBaseMenuCreator*, const TLaunchCommand& C) { Chosen.push_back(C); };
    }
    TLaunchMenuTree* Tree() { return Menu.GetTree(); }
    // Declared before Menu, so it is destroyed after it: the menu never outlives the target it was
    // given.
    QMenu Target;
    TTBLaunchMenu Menu;
    QHash<QString, QString> Values;
    std::vector<TLaunchCommand> Chosen;
};

}  // namespace

TEST(LaunchMacros, ExpansionTable)
{
    // Lookups here are case sensitive. "$url" in a text can find its value only because the
    // converter is handed the name as spelled in the macro list.
    const QHash<QString, QString> Values{
        {QStringLiteral("$URL"), QStringLiteral("http://a.example/")},
        {QStringLiteral("$BOOK"), QStringLiteral("short")},
        {QStringLiteral("$BOOKMARK"), QStringLiteral("/data/Bookmark.xml")},
        {QStringLiteral("$EXENAME"), QStringLiteral("[$URL]")},
        {QStringLiteral("$EXEPATH"), QString()},
    };
    // $BOOK stands before $BOOKMARK on purpose. Taking the first name that fits in list order
    // would turn "$BOOKMARK" into "shortMARK".
    const QStringList Macros{QStringLiteral("$URL"), QStringLiteral("$BOOK"), QStringLiteral("$BOOKMARK"),
                             QStringLiteral("$EXENAME"), QStringLiteral("$EXEPATH")};
    struct TCase {
        const char* Text;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"--open=$url/x", "--open=http://a.example//x"},   // lower case macro, other letters kept
        {"$UrL", "http://a.example/"},
        {"$BOOKMARK", "/data/Bookmark.xml"},                // the longer name wins as a whole
        {"$BOOKs", "shorts"},
        {"$bookmarks", "/data/Bookmark.xmls"},
        {"$EXENAME", "[$URL]"},                             // inserted text is not searched again
        {"a$EXEPATHb", "ab"},                               // an empty answer removes the macro
        {"$URL$URL", "http://a.example/http://a.example/"},
        {"no macro $ here", "no macro $ here"},
        {"", ""},
    };
    int Calls = 0;
    const auto Convert = [&](const QString& M) {
        ++Calls;
        return Values.value(M);
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ExpandLaunchMacros(QString::fromUtf8(C.Text), Macros, Convert), QString::fromUtf8(C.Expected))
            << C.Text;
    // One call per macro found: the first seven rows have one each, "$URL$URL" has two and the
    // last two rows have none, so 7 + 2 = 9. A tenth call would mean that inserted text, such as
    // "[$URL]", was searched too.
    EXPECT_EQ(Calls, 9);

    // A converter whose answer holds the macro's own name does not loop.
    EXPECT_EQ(ExpandLaunchMacros(QStringLiteral("$URL"), Macros, [](const QString&) { return QStringLiteral("x$URLy"); }),
              QStringLiteral("x$URLy"));
}

// The page address is outside input: it reaches the program as one literal argument, and
// nothing of it is read by a shell.
TEST_F(TLauncherFixture, PageAddressStaysOneLiteralArgument)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // Holds a blank, both kinds of quotes and four ways to make a shell run touch. Each of these
    // would leave a file behind if a shell ever read the text.
    const QString Address = QStringLiteral("http://x.example/a b;touch injected-file|touch piped-file`touch tick-file`$(touch sub-file)'\"");
    Values.insert(QStringLiteral("$URL"), Address);
    // After C++ escaping the parameters read %s\n $URL. The backslash and the n reach printf as
    // two characters, and printf itself turns them into a line end.
    TLaunchItemNode* Item = AddItem(Tree(), nullptr, QStringLiteral("printf"), QStringLiteral("/usr/bin/printf"),
                                    QStringLiteral("%s\\n $URL"));
    // The process runs in this empty directory, so a file made by a stray touch would land where
    // the listing below looks for it.
    Item->Directory = Dir.path();
    Menu.Open();
    Menu.CreateMenuItems();
    TTBCustomItem* A = FindItem(&Target, QStringLiteral("printf"));
    ASSERT_TRUE(A);
    EXPECT_EQ(A->Hint(), QStringLiteral("/usr/bin/printf"));
    A->trigger();
    ASSERT_EQ(Chosen.size(), 1u);
    const TLaunchCommand& C = Chosen[0];
    // Two arguments, although the address holds a blank and quotes: the parameter text is split
    // first and the macro is filled in afterwards. The other order would cut the address at the
    // blank.
    EXPECT_EQ(C.Arguments, (QStringList{QStringLiteral("%s\\n"), Address}));

    QProcess P;
    SetupLaunchProcess(P, C);
    P.start();
    ASSERT_TRUE(P.waitForFinished(10000));
    // printf uses its format again for each further argument, so an address broken into pieces
    // would come out as several lines instead of one.
    EXPECT_EQ(QString::fromUtf8(P.readAllStandardOutput()), Address + u'\n');
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    // The detached start takes the same list.
    EXPECT_TRUE(StartLaunchCommand({QStringLiteral("/bin/true"), {Address}, Dir.path(), 1}));
    // A program that does not exist is reported by the return value, not by an exception.
    EXPECT_FALSE(StartLaunchCommand({Dir.filePath(QStringLiteral("missing")), {}, QString(), 1}));
}

TEST_F(TLauncherFixture, QuotedParametersAndPathAliases)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    SetAliasTable({{CSIDL_DESKTOP, QStringLiteral("$(DESKTOP)"), Dir.path()}});
    // The alias table is shared by the whole process. The guard empties it even when an ASSERT
    // leaves the test early, so later tests do not see this directory.
    const auto Restore = qScopeGuard([] { SetAliasTable({}); });
    QFile Tool(Dir.filePath(QStringLiteral("tool.sh")));
    ASSERT_TRUE(Tool.open(QIODevice::WriteOnly));
    Tool.close();
    Values.insert(QStringLiteral("$URL"), QStringLiteral("http://u.example/"));
    // The quotes keep "two words" together as one argument and are dropped, $URL is replaced
    // inside its argument, and $EXEPATH has no entry in Values. Three pieces of text thus become
    // two arguments.
    AddItem(Tree(), nullptr, QStringLiteral("t"), QStringLiteral("$(DESKTOP)/tool.sh"),
            QStringLiteral("\"two words\" --url=$URL $EXEPATH"))->Directory = QStringLiteral("$(DESKTOP)");
    Menu.Open();
    Menu.CreateMenuItems();
    FindItem(&Target, QStringLiteral("t"))->trigger();
    ASSERT_EQ(Chosen.size(), 1u);
    EXPECT_EQ(Chosen[0].Program, Dir.filePath(QStringLiteral("tool.sh")));
    EXPECT_EQ(Chosen[0].Directory, Dir.path());
    // An argument that was only a macro with an empty answer is left out.
    EXPECT_EQ(Chosen[0].Arguments, (QStringList{QStringLiteral("two words"), QStringLiteral("--url=http://u.example/")}));
    // The icon is the one of the expanded path's file type.
    const int Expected = Menu.SystemImages()->FileTypeIndex(QStringLiteral("tool.sh"));
    EXPECT_EQ(FindItem(&Target, QStringLiteral("t"))->ImageIndex(), Expected);
}

// A folder without children is hidden in just one of the four flag combinations, FullyBuild with
// AutoReduction. The empty folder inside "full" stays visible in all four, so the reduction
// applies to the top level alone.
TEST_F(TLauncherFixture, EmptyTopFolderHiddenOnlyWithFullBuildAndReduction)
{
    auto* F = Tree()->AddNode(nullptr, ntFolder);
    F->SetCaption(QStringLiteral("empty"));
    auto* G = Tree()->AddNode(nullptr, ntFolder);
    G->SetCaption(QStringLiteral("full"));
    auto* Inner = Tree()->AddNode(G, ntFolder);
    Inner->SetCaption(QStringLiteral("inner"));
    AddItem(Tree(), G, QStringLiteral("x"), QStringLiteral("/bin/true"));
    Menu.Open();
    for (const bool Full : {false, true})
        for (const bool Reduce : {false, true}) {
            Menu.FullyBuild = Full;
            Menu.AutoReduction = Reduce;
            Menu.Rebuild();
            EXPECT_EQ(FindItem(&Target, QStringLiteral("empty"))->isVisible(), !(Full && Reduce)) << Full << Reduce;
            TTBCustomItem* Sub = FindItem(&Target, QStringLiteral("full"));
            // Without FullyBuild a submenu is filled when it is about to show. Emitting the signal
            // by hand gives the lookup below something to find in both modes.
            Q_EMIT Sub->SubMenu()->aboutToShow();
            EXPECT_TRUE(FindItem(Sub->SubMenu(), QStringLiteral("inner"))->isVisible());
        }
    // Folders show the folder icon, with the open-folder one as image kind 2.
    EXPECT_EQ(F->GetImageIndex(0), Menu.SystemImages()->FolderIndex());
    EXPECT_EQ(F->GetImageIndex(2), Menu.SystemImages()->OpenFolderIndex());
}

// While OnEdit runs, a separator's caption is a readable text instead of "-". Edit puts "-" back
// afterwards, and a reported change rebuilds the menu, where the node must again become a real
// separator.
TEST_F(TLauncherFixture, SettingsWindowSeesReadableSeparators)
{
    AddItem(Tree(), nullptr, QStringLiteral("a"), QStringLiteral("/bin/true"));
    Tree()->AddNode(nullptr, ntSeparator);
    AddItem(Tree(), nullptr, QStringLiteral("b"), QStringLiteral("/bin/true"));
    Menu.Open();
    Menu.CreateMenuItems();
    QStringList Seen;
    bool Report = false;
    Menu.OnEdit = [&](TBaseMenuCreator*, bool& Modified) {
        // Index 1 is the separator, the second node added. The caption is read inside the handler
        // because it differs only while Edit is running.
        Seen << Tree()->GetLaunchNode(1)->GetCaption();
        Modified = Report;
    };
    Menu.Edit();  // cancelled
    EXPECT_EQ(Seen, QStringList{QStringLiteral("<区切り線>")});
    EXPECT_EQ(Tree()->GetLaunchNode(1)->GetCaption(), QStringLiteral("-"));
    Report = true;
    Menu.Edit();
    ASSERT_EQ(Target.actions().size(), 3);
    EXPECT_TRUE(Target.actions()[1]->isSeparator());
}

// Tools.dat: the tree's stream with the text fields as code page 932 bytes.
TEST_F(TLauncherFixture, ToolsDatRoundTripAndRefusal)
{
    auto* F = static_cast<TLaunchFolderNode*>(Tree()->AddNode(nullptr, ntFolder));
    F->SetCaption(QStringLiteral("ツール😀"));
    F->Expanded = 1;
    TLaunchItemNode* I = AddItem(Tree(), F, QStringLiteral("編集"), QStringLiteral("/usr/bin/エディタ"), QStringLiteral("$URL 한"));
    I->Directory = QStringLiteral("/home/ユーザー");
    I->WindowMode = 3;
    Tree()->AddNode(nullptr, ntSeparator);
    TMemoryStream S;
    Menu.SaveToStream(&S);
    const QByteArray Bytes = S.Bytes();
    // The stream opens with a four-byte length, low byte first, and the class name: 15 letters, so
    // 4 + 15 = 19 bytes. The size is passed explicitly because the zero bytes would otherwise end
    // the literal early.
    EXPECT_TRUE(Bytes.startsWith(QByteArray("\x0F\0\0\0TLaunchMenuTree", 19)));

    TTBLaunchMenu Other;
    TMemoryStream In(Bytes);
    Other.LoadFromStream(&In);
    TLaunchMenuTree* T = Other.GetTree();
    // Nodes count in depth-first order: the folder is 0, the tool inside it 1 and the separator 2.
    ASSERT_EQ(T->Count(), 3);
    // The dynamic casts check that each node came back as its own class, not merely with the right
    // caption.
    auto* F2 = dynamic_cast<TLaunchFolderNode*>(T->GetLaunchNode(0));
    auto* I2 = dynamic_cast<TLaunchItemNode*>(T->GetLaunchNode(1));
    ASSERT_TRUE(F2 && I2);
    EXPECT_EQ(F2->GetCaption(), QStringLiteral("ツール😀"));  // captions are wide strings
    EXPECT_EQ(F2->Expanded, 1);
    EXPECT_EQ(I2->Program, QStringLiteral("/usr/bin/エディタ"));
    EXPECT_EQ(I2->Directory, QStringLiteral("/home/ユーザー"));
    EXPECT_EQ(I2->Params, QStringLiteral("$URL ?"));  // outside code page 932: lost, as stored
    EXPECT_EQ(I2->WindowMode, 3);
    EXPECT_EQ(T->GetLaunchNode(2)->GetNodeType(), ntSeparator);
    EXPECT_EQ(T->IndexOf(I2), 1);

    // Another tree class is refused; the tools stay.
    auto Bookmarks = TCustomTree::New<TBaseMenuTree>();
    TMemoryStream Wrong;
    Bookmarks->SaveToStream(&Wrong);
    // Saving leaves the position at the end. Without the rewind the load would fail for lack of
    // data and the class check would go untested.
    Wrong.SetPosition(0);
    EXPECT_THROW(Other.LoadFromStream(&Wrong), Exception);
    // A refused load must not touch the tree already there, so the three nodes from the first load
    // remain.
    EXPECT_EQ(Other.GetTree()->Count(), 3);
}

// A Tools.dat cut short does not read; the save over it (at the menu's close) keeps the cut file
// as Tools.dat.bad first, so the tools after the cut can still be found.
TEST_F(TLauncherFixture, ACutToolsDatIsKeptAsBadBeforeTheSaveOverIt)
{
    AddItem(Tree(), nullptr, QStringLiteral("編集"), QStringLiteral("/usr/bin/editor"), QStringLiteral("$URL"));
    AddItem(Tree(), nullptr, QStringLiteral("表示"), QStringLiteral("/usr/bin/viewer"));
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("Tools.dat"));
    Menu.SaveToFile(File);
    const QByteArray Whole = ReadFileBytes(File);
    // Twelve bytes are missing at the end. The load has to throw rather than quietly return the
    // tools before the cut.
    const QByteArray Cut = Whole.left(Whole.size() - 12);
    ASSERT_TRUE(WriteFileBytes(File, Cut));
    TTBLaunchMenu Other;
    EXPECT_THROW(Other.LoadFromFile(File), Exception);
    Other.SaveToFile(File);
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bad")), Cut);
}

TEST_F(TLauncherFixture, NewIconSizeRebuildsWithTheNewImages)
{
    AddItem(Tree(), nullptr, QStringLiteral("a"), QStringLiteral("/bin/true"));
    Menu.Open();
    Menu.CreateMenuItems();
    EXPECT_EQ(FindItem(&Target, QStringLiteral("a"))->Images()->Width(), 16);
    Menu.SetIconSize(icLarge);
    // The size change has rebuilt the menu, so the item is looked up afresh; a pointer from before
    // the change could be dangling.
    TTBCustomItem* A = FindItem(&Target, QStringLiteral("a"));
    ASSERT_TRUE(A);
    EXPECT_EQ(A->Images(), static_cast<TImageList*>(Menu.SystemImages()));
    EXPECT_EQ(A->Images()->Width(), 32);
}
