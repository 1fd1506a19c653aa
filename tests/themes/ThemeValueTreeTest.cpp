/*
 * Exercises a tree of theme values that a schema text defines and a theme text then fills in. The
 * schema gives groups and values with kind, default, range and items; reading a theme changes the
 * value and enabled state of nodes already there, and saving writes them back as UTF-16 ini text.
 * The helpers follow that order, so a schema has to be loaded before a theme is read. The last
 * test compares the shipped schema with the processors' key tables in both directions, so a key
 * added on one side alone fails.
 */
#include "themes/ThemeValueTree.h"

#include "platform/Classes.h"
#include "platform/WideStrings.h"
#include "themes/ThemeFixture.h"
#include "themes/LocalThemes.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <set>

namespace {

using TValueTree = std::unique_ptr<TThemeValueTree>;

TValueTree SchemaOf(const QByteArray& Text)
{
    auto Tree = TCustomTree::New<TThemeValueTree>();
    TMemoryStream S(Text);
    Tree->LoadFromStream(&S);
    return Tree;
}

// Reads into a tree that already has its schema. Tests keep node pointers across this call, so
// loading has to update the nodes in place rather than make new ones.
void ReadTheme(TThemeValueTree* Tree, const QByteArray& Text)
{
    TMemoryStream S(Text);
    Tree->LoadThemeFromStream(&S);
}

// The byte array makes its own copy, which is needed because the stream's memory is gone when this
// function returns.
QByteArray Saved(TThemeValueTree* Tree)
{
    TMemoryStream S;
    Tree->SaveToStream(&S);
    return QByteArray(reinterpret_cast<const char*>(S.Memory()), int(S.Size()));
}

// Skips the two-byte order mark and halves the rest: 8 bytes give (8 - 2) / 2 = 3 characters.
// Bytes must hold at least the mark, which the caller checks first.
QString Utf16Text(const QByteArray& Bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
}

} // namespace

TEST(ThemeValueTree, SchemaLinesGiveKindDefaultRangeAndItems)
{
    struct Case {
        const char* Line;
        int Kind;
        const char* Value;
        int Min, Max;
        const char* Items;  // joined with "|"
    };
    // A default is not clamped: abc becomes 0 even with the range 1..9. A malformed range, as in
    // "3,1", counts as none and leaves 0 and 0. For Boolean, "yes" is False. A bar between the
    // items makes a choice, a comma a set; the set defaults "X" and "Left, Bottom" both end as the
    // first item.
    const Case Cases[] = {
        {"Integer:120", tvkInteger, "120", 0, 0, ""},
        {"Integer:120,16..640", tvkInteger, "120", 16, 640, ""},
        {"Integer:abc,1..9", tvkInteger, "0", 1, 9, ""},
        {"Integer: 7 , -5..-1", tvkInteger, "7", -5, -1, ""},
        {"Integer:3,1", tvkInteger, "3", 0, 0, ""},
        {"integer", tvkInteger, "0", 0, 0, ""},
        {"Boolean:true", tvkBoolean, "True", 0, 0, ""},
        {"Boolean:yes", tvkBoolean, "False", 0, 0, ""},
        {"String: a b ", tvkString, "a b", 0, 0, ""},
        {"Color:", tvkColor, "clNone", 0, 0, ""},
        {"Color:$00FF00", tvkColor, "$00FF00", 0, 0, ""},
        {"Bitmap:back.bmp", tvkBitmap, "back.bmp", 0, 0, ""},
        {"Icon:tray.ico", tvkIcon, "tray.ico", 0, 0, ""},
        {"[A|B]:", tvkChoice, "A", 0, 0, "A|B"},
        {"[OfficeXP | WinXP]:WinXP", tvkChoice, "WinXP", 0, 0, "OfficeXP|WinXP"},
        {"[A,B,C]:B", tvkSet, "B", 0, 0, "A|B|C"},
        {"[A,B,C]:X", tvkSet, "A", 0, 0, "A|B|C"},
        {"[Left,Bottom]:Left, Bottom", tvkSet, "Left", 0, 0, "Left|Bottom"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line);
        auto Tree = SchemaOf(QByteArray("[G]\nK=") + C.Line + "\n");
        TThemeValueNode* V = Tree->FindValue(QStringLiteral("G"), QStringLiteral("K"));
        ASSERT_NE(V, nullptr);
        EXPECT_EQ(V->Kind, C.Kind);
        EXPECT_EQ(V->Value, QString::fromUtf8(C.Value));
        EXPECT_EQ(V->Min, C.Min);
        EXPECT_EQ(V->Max, C.Max);
        // Values start disabled; a schema alone enables nothing.
        EXPECT_FALSE(V->Enabled);
        QStringList Items;
        // Items can be null for kinds without a list, so the loop tests it on each turn, and the
        // joined text is then empty.
        for (int I = 0; V->Items && I < V->Items->Count(); ++I)
            Items << V->Items->Strings(I);
        EXPECT_EQ(Items.join(u'|'), QString::fromUtf8(C.Items));
    }
}

TEST(ThemeValueTree, UnknownTypesAreLeftOutAndGroupsAreFoundIgnoringCase)
{
    // Number is no known type, so Foo is dropped without an error. @LoadSection sets a flag on the
    // group and is not counted as a value, which leaves Width alone in Main.
    auto Tree = SchemaOf("[Main]\n@LoadSection=true\nFoo=Number:1\nWidth=Integer:5\n"
                         "[bookmark]\nColor=Color:clRed\n");
    ASSERT_EQ(Tree->GroupCount(), 2);
    int Index = -1;
    // Groups are looked up by name, and Title keeps the spelling of the schema. The test does not
    // rely on the position a group gets.
    ASSERT_TRUE(Tree->FindGroup(QStringLiteral("BOOKMARK"), Index));
    EXPECT_EQ(Tree->Group(Index)->Title, QStringLiteral("bookmark"));
    ASSERT_TRUE(Tree->FindGroup(QStringLiteral("main"), Index));
    TThemeValueGroupNode* Main = Tree->Group(Index);
    EXPECT_TRUE(Main->LoadSection);
    EXPECT_EQ(Main->ValueCount(), 1);
    TThemeValueNode* V = nullptr;
    EXPECT_FALSE(Main->FindValue(QStringLiteral("Foo"), V));
    EXPECT_TRUE(Main->FindValue(QStringLiteral("WIDTH"), V));
    EXPECT_FALSE(Tree->FindGroup(QStringLiteral("Outline"), Index));
}

TEST(ThemeValueTree, SetValueClampsOnlyWithARange)
{
    struct Case {
        const char* Line;
        const char* Text;
        const char* Value;
    };
    // Text that is no number counts as 0 when there is a range, so abc with 1..9 is raised to 1.
    // Without a range, and 0..0 means none, the text is stored as it is, even abc.
    const Case Cases[] = {
        {"Integer:0,-5..-1", "3", "-1"},   {"Integer:0,-5..-1", "-9", "-5"}, {"Integer:0,0..0", "999", "999"},
        {"Integer:abc,1..9", "abc", "1"},  {"Integer:0,1..9", "12", "9"},    {"Integer:120", "abc", "abc"},
        {"String:x", "anything", "anything"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Line) + " <- " + C.Text);
        auto Tree = SchemaOf(QByteArray("[G]\nK=") + C.Line + "\n");
        TThemeValueNode* V = Tree->FindValue(QStringLiteral("G"), QStringLiteral("K"));
        ASSERT_NE(V, nullptr);
        V->SetValue(QString::fromUtf8(C.Text));
        EXPECT_EQ(V->Value, QString::fromUtf8(C.Value));
    }
}

TEST(ThemeValueTree, OutlineCallbackGetsTheOutlineAndTheGroups)
{
    // Made by hand instead of through SchemaOf, because the callback must be set before the schema
    // is loaded.
    auto Tree = TCustomTree::New<TThemeValueTree>();
    QStringList Lines, Names;
    Tree->OnLoadOutline = [&](TThemeValueTree*, TIniNode* Outline, TWideStringList* Groups) {
        for (int I = 0; I < Outline->ChildCount(); ++I)
            Lines << static_cast<TIniNode*>(Outline->Children(I))->Name;
        for (int I = 0; I < Groups->Count(); ++I) {
            Names << Groups->Strings(I);
            // The object stored beside each name is the group node itself, so a handler can go
            // from name to group without a search.
            EXPECT_EQ(static_cast<TThemeValueGroupNode*>(Groups->Objects(I))->Title, Groups->Strings(I));
        }
    };
    TMemoryStream S(QByteArray("<Outline>\nZeta\n-Alpha\n[Zeta]\nA=String:\n[Alpha]\nB=String:\n"));
    Tree->LoadFromStream(&S);
    // Outline lines keep the order of the text and their leading dash, while the group names
    // arrive sorted: Alpha comes first although Zeta is defined first.
    EXPECT_EQ(Lines, QStringList({"Zeta", "-Alpha"}));
    EXPECT_EQ(Names, QStringList({"Alpha", "Zeta"}));

    bool Called = false;
    Tree->OnLoadOutline = [&](TThemeValueTree*, TIniNode*, TWideStringList*) { Called = true; };
    TMemoryStream S2(QByteArray("[Zeta]\nA=String:\n"));
    Tree->LoadFromStream(&S2);
    EXPECT_FALSE(Called);
    // The first load left two groups. A count of 1 shows that loading a schema starts afresh
    // instead of adding to the old one.
    EXPECT_EQ(Tree->GroupCount(), 1);
}

TEST(ThemeValueTree, ThemeFileReadsEnabledAndDisabledValuesAndTheLoadFlag)
{
    auto Tree = SchemaOf("[Main]\n@LoadSection=True\nWidth=Integer:120,16..640\nColor=Color:clRed\n"
                         "Name=String:x\n");
    // A leading underscore marks a value as disabled but still carries its text. "Name=" is
    // different again: the value is enabled and empty, and the schema's default x is gone.
    ReadTheme(Tree.get(), "[main]\n_Width=200\ncolor=clBlue\n@LoadSection=False\nName=\n");
    TThemeValueNode* Width = Tree->FindValue(QStringLiteral("Main"), QStringLiteral("Width"));
    TThemeValueNode* Color = Tree->FindValue(QStringLiteral("Main"), QStringLiteral("Color"));
    TThemeValueNode* Name = Tree->FindValue(QStringLiteral("Main"), QStringLiteral("Name"));
    EXPECT_EQ(Width->Value, QStringLiteral("200"));
    EXPECT_FALSE(Width->Enabled);
    EXPECT_EQ(Color->Value, QStringLiteral("clBlue"));
    EXPECT_TRUE(Color->Enabled);
    EXPECT_TRUE(Name->Enabled);
    EXPECT_EQ(Name->Value, QString());
    int Index = 0;
    ASSERT_TRUE(Tree->FindGroup(QStringLiteral("Main"), Index));
    // The theme's own flag overrides the True that the schema gave.
    EXPECT_FALSE(Tree->Group(Index)->LoadSection);

    // Both twins in one file: the later in the ini tree's order ("Width" after "_Width") wins.
    ReadTheme(Tree.get(), "[Main]\nWidth=300\n_Width=400\n");
    // The pointer taken before the second read is used again here, so the node must have survived
    // it.
    EXPECT_EQ(Width->Value, QStringLiteral("300"));
    EXPECT_TRUE(Width->Enabled);
}

TEST(ThemeValueTree, SaveKeepsForeignKeysAndSectionsAndReplacesTwins)
{
    auto Tree = SchemaOf("[Main]\nWidth=Integer:120,16..640\nColor=Color:clRed\nSize=Integer:1\n"
                         "[Tabs]\n@LoadSection=True\nStyle=[A|B]:A\n");
    // Main gets two disabled values, one enabled value and a key the schema lacks; Other is a
    // section the schema lacks.
    ReadTheme(Tree.get(), "[Main]\n_Width=200\nColor=clBlue\nHand.Made=kept\n_Size=5\n"
                          "[Other]\nX=1\n");
    TThemeValueNode* Size = Tree->FindValue(QStringLiteral("Main"), QStringLiteral("Size"));
    // Switches one value on and one off, so saving has to rename a key in both directions: _Size
    // to Size, and Color to _Color.
    Size->Enabled = true;
    Tree->FindValue(QStringLiteral("Main"), QStringLiteral("Color"))->Enabled = false;

    const QByteArray Bytes = Saved(Tree.get());
    // Fatal, because the next lines index the first two bytes and Utf16Text counts on them.
    ASSERT_GE(Bytes.size(), 2);
    EXPECT_EQ(uint8_t(Bytes[0]), 0xFF);
    EXPECT_EQ(uint8_t(Bytes[1]), 0xFE);
    const QString Text = Utf16Text(Bytes);
    QStringList Lines;
    for (const QString& L : Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        Lines << L.trimmed();
    // Compares whole lines, so "_Color=clBlue" cannot satisfy a search for "Color=clBlue". It does
    // not look at which section a line stands in.
    auto Has = [&Lines](const char* L) { return Lines.contains(QString::fromUtf8(L)); };
    EXPECT_TRUE(Has("[Main]")) << Text.toStdString();
    // Comes from Main, whose schema sets no flag; the True line further down comes from Tabs.
    EXPECT_TRUE(Has("@LoadSection=False"));
    EXPECT_TRUE(Has("_Width=200"));
    EXPECT_TRUE(Has("_Color=clBlue"));
    EXPECT_FALSE(Has("Color=clBlue"));
    EXPECT_TRUE(Has("Size=5"));
    EXPECT_FALSE(Has("_Size=5"));
    EXPECT_TRUE(Has("Hand.Made=kept"));
    EXPECT_TRUE(Has("[Other]"));
    EXPECT_TRUE(Has("X=1"));
    EXPECT_TRUE(Has("[Tabs]"));
    EXPECT_TRUE(Has("@LoadSection=True"));
    // The theme text did not mention Style, yet it is saved, with its default and as disabled.
    EXPECT_TRUE(Has("_Style=A"));

    // What was saved reads back to the same values.
    auto Again = SchemaOf("[Main]\nWidth=Integer:120,16..640\nColor=Color:clRed\nSize=Integer:1\n");
    // Here the input is UTF-16 with its byte order mark, whereas the other tests pass plain bytes,
    // so the reader must accept both.
    ReadTheme(Again.get(), Bytes);
    EXPECT_EQ(Again->FindValue(QStringLiteral("Main"), QStringLiteral("Width"))->Value, QStringLiteral("200"));
    EXPECT_TRUE(Again->FindValue(QStringLiteral("Main"), QStringLiteral("Size"))->Enabled);
}

TEST(ThemeValueTree, WriteToWritesOnlyEnabledValues)
{
    auto Tree = SchemaOf("[Main]\nA=String:a\nB=String:b\n");
    // Just B is switched on; A keeps the disabled state it got from the schema and must be left
    // out.
    Tree->FindValue(QStringLiteral("Main"), QStringLiteral("B"))->Enabled = true;
    int Index = 0;
    ASSERT_TRUE(Tree->FindGroup(QStringLiteral("Main"), Index));
    auto Ini = TCustomTree::New<TIniTree>();
    TIniNode* Section = Tree->Group(Index)->WriteTo(Ini.get());
    ASSERT_NE(Section, nullptr);
    EXPECT_EQ(Section->ChildCount(), 1);
    // No section is named in this call, so it relies on WriteTo leaving Main as the section that
    // Ini reads from. The empty default makes a missing key fail the comparison.
    EXPECT_EQ(Ini->ReadString(QStringLiteral("B"), QString()), QStringLiteral("b"));
}

TEST(ThemeValueTree, ColorCellsPaintOnlyReadableColours)
{
    auto Tree = SchemaOf("[Main]\nC=Color:clRed\n");
    TThemeValueNode* V = Tree->FindValue(QStringLiteral("Main"), QStringLiteral("C"));
    // Starts at a value other than the expected one, so the check below shows that CellColor
    // really wrote it.
    TColor Color = 0;
    EXPECT_TRUE(V->CellColor(Color));
    EXPECT_EQ(Color, TColor(0x0000FF));
    // Assigns the field directly, past SetValue. clNone is a valid colour word, but there is
    // nothing to paint, so it gives false as well.
    V->Value = QStringLiteral("not a colour");
    EXPECT_FALSE(V->CellColor(Color));
    V->Value = QStringLiteral("clNone");
    EXPECT_FALSE(V->CellColor(Color));
}

// ---------------------------------------------------------------------------------------------
// The shipped schema holds exactly the keys the theme processors read, section by section.

namespace {

using TKeySet = std::set<QString>;

// Keys are folded on both sides before comparing, since their case does not matter. Group names
// are not folded and must match exactly.
QString Folded(const QString& S) { return S.toCaseFolded(); }

// Adds one named key table to Keys without clearing it, so a section served by several tables
// collects them by repeated calls. A wrong table name is reported as a failure here; otherwise it
// would look like a section without keys.
void AddTable(TKeySet& Keys, TThemeProcessor& P, const QString& Table)
{
    QString Name;
    for (int I = 0; I < P.Keys->GetCategoryCount(); ++I) {
        TWideStringList* List = P.Keys->GetCategoryByIndex(I, Name);
        if (Name != Table)
            continue;
        for (int K = 0; K < List->Count(); ++K)
            Keys.insert(Folded(List->Strings(K)));
        return;
    }
    ADD_FAILURE() << "no key table " << Table.toStdString();
}

} // namespace

TEST(ThemeValueTree, ShippedSchemaMatchesTheProcessorsKeyTables)
{
    TThemeFolderFixture Folder;
    TFakeTargets Targets(Folder);
    const QString Theme = Folder.Theme();
    std::map<QString, TKeySet> Expected;
    // For sections that hold a tab control: its keys are shared, and the section's own table is
    // added to the same set afterwards.
    auto Tabs = [&](TKeySet& K) {
        TThemeProcessor_FlatTabControl P(Theme);
        AddTable(K, P, QStringLiteral("TThemeProcessor_FlatTabControl"));
    };
    auto Tree = [&](TKeySet& K) {
        TThemeProcessor_VirtualTreeview P(Theme);
        AddTable(K, P, TThemeProcessor_VirtualTreeview::TreeTable);
    };
    {
        TThemeProcessor_Main P(Theme);
        AddTable(Expected[QStringLiteral("Main")], P, QStringLiteral("TThemeProcessor_Main"));
    }
    {
        // The reference stays valid while other sections are added, because inserting into a
        // std::map does not move its elements.
        TKeySet& K = Expected[QStringLiteral("BrowserTab")];
        Tabs(K);
        TThemeProcessor_BrowserTab P(Theme);
        AddTable(K, P, QStringLiteral("BrowserTab"));
    }
    {
        TKeySet& K = Expected[QStringLiteral("SideBar")];
        Tabs(K);
        TThemeProcessor_SideBar P(Theme);
        AddTable(K, P, QStringLiteral("SideBar"));
    }
    {
        TThemeProcessor_Splitter P(Theme);
        AddTable(Expected[QStringLiteral("Splitter")], P, QStringLiteral("TThemeProcessor_Splitter"));
    }
    {
        TThemeProcessor_StatusBar P(Theme);
        AddTable(Expected[QStringLiteral("StatusBar")], P, QStringLiteral("TThemeProcessor_StatusBar"));
    }
    {
        TKeySet& K = Expected[QStringLiteral("Bookmark")];
        TThemeProcessor_Bookmark P(Theme, Targets);
        AddTable(K, P, TThemeProcessor_VirtualTreeview::TreeTable);
        AddTable(K, P, QStringLiteral("TThemeProcessor_Bookmark"));
    }
    for (const char* Name : {"Groups", "BrowserTree", "History", "Recentry", "SearchResult"})
        Tree(Expected[QString::fromLatin1(Name)]);

    // Every other component the manager knows is a status-bar panel, except the toolbar, whose
    // section sets nothing.
    TWendlarixThemeManager Manager(Targets);
    QString Category;
    TWideStringList* Components = Manager.Components->GetCategoryByIndex(0, Category);
    ASSERT_NE(Components, nullptr);
    for (int I = 0; I < Components->Count(); ++I) {
        const QString Name = Components->Strings(I);
        const int32_t Code = TParamNames::ValueOf(*Components, I);
        // Codes below tcPanelFirst are no panels; their sections are filled by hand above.
        if (Code < tcPanelFirst)
            continue;
        TKeySet& K = Expected[Name];
        // The progress panel is read through two tables, its own and that of the gauge it
        // contains.
        if (Code == tcProgress) {
            TThemeProcessor_StatusPanel_Progress P(Theme);
            AddTable(K, P, QStringLiteral("TThemeProcessor_StatusPanel_Progress"));
            AddTable(K, P, QStringLiteral("TGaugePlus"));
        } else {
            TThemeProcessor_StatusPanel P(Theme);
            AddTable(K, P, QStringLiteral("TThemeProcessor_StatusPanel"));
        }
    }
    for (int I = 0; I < Components->Count(); ++I) {
        // Panels got their entry in the loop above, so this check matters for the other
        // components: one added to the manager without a set here is reported. It uses count,
        // because indexing with [] would create the missing entry.
        if (TParamNames::ValueOf(*Components, I) != tcToolbar) {
            EXPECT_TRUE(Expected.count(Components->Strings(I))) << Components->Strings(I).toStdString();
        }
    }

    auto Schema = TCustomTree::New<TThemeValueTree>();
    Schema->LoadFromFile(QDir::cleanPath(QStringLiteral(WLX_FIXTURES "/../../../default/Wendlarix.tmscm")));
    std::map<QString, TKeySet> Actual;
    for (int G = 0; G < Schema->GroupCount(); ++G) {
        TThemeValueGroupNode* Group = Schema->Group(G);
        // Indexing creates the entry even for a group without values, so an empty group still
        // counts as present in the comparison below.
        TKeySet& K = Actual[Group->Title];
        for (int I = 0; I < Group->ValueCount(); ++I)
            K.insert(Folded(Group->GetValue(I)->Key));
    }
    for (const auto& [Name, Keys] : Expected) {
        SCOPED_TRACE(Name.toStdString());
        // Fatal, so the test stops at the first missing group and leaves the later ones unchecked.
        ASSERT_TRUE(Actual.count(Name)) << "the schema has no group";
        for (const QString& Key : Keys)
            EXPECT_TRUE(Actual[Name].count(Key)) << "missing from the schema: " << Key.toStdString();
        for (const QString& Key : Actual[Name])
            EXPECT_TRUE(Keys.count(Key)) << "read by no processor: " << Key.toStdString();
    }
    // The loop above starts from the expected names and cannot notice a group that only the schema
    // has; this one can.
    for (const auto& [Name, Keys] : Actual)
        EXPECT_TRUE(Expected.count(Name)) << "no processor for group " << Name.toStdString();
}
