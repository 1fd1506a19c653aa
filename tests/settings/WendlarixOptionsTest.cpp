/*
 * Checks the option set mostly in memory: its sections, keys and defaults, the typed accessors
 * with their index tables, and copying between sets. Two fixture files hold the expected tables,
 * and the tests walk them line by line, so a changed key, index or default needs the fixture
 * changed with it. Values are usually set through an accessor and read back both through the
 * accessor and from the tree beneath it with StoredValue, which shows that the two views agree.
 */
#include "settings/WendlarixOptions.h"

#include "platform/Classes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

struct TGoldenSection {
    bool IsList = false;
    std::vector<std::pair<QString, QString>> Entries;  // list sections: the lines as keys
};

// Builds the expected sections from a fixture where [name] opens a section of key=value lines and
// <name> a list of bare lines. Lines are not trimmed, so the fixture needs plain LF endings, and a
// header must come before the first entry because Cur is null until then.
std::map<QString, TGoldenSection> ReadGolden()
{
    QFile F(QStringLiteral(WLX_FIXTURES "/options-defaults.ini"));
    // A fatal ASSERT needs a function returning void, so this one only records the failure and
    // goes on.
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    std::map<QString, TGoldenSection> Sections;
    TGoldenSection* Cur = nullptr;
    for (const QString& L : QString::fromUtf8(F.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (L.startsWith(u'[') || L.startsWith(u'<')) {
            // Drops the two brackets: "[Browser]" has 9 characters and gives the 7 in between. Cur
            // may be kept across later insertions because a std::map does not move its elements.
            Cur = &Sections[L.mid(1, L.size() - 2)];
            Cur->IsList = L.startsWith(u'<');
        } else if (Cur->IsList) {
            Cur->Entries.emplace_back(L, QString());
        } else {
            // Splits at the first equals sign, so a value may contain further ones.
            const qsizetype Eq = L.indexOf(u'=');
            Cur->Entries.emplace_back(L.left(Eq), L.mid(Eq + 1));
        }
    }
    return Sections;
}

// Maps a section name from the index fixture to its group. The pointers stay owned by O, and an
// unlisted name makes at() throw, so a new section in the fixture needs a row here.
TTableSubOptions* GroupOfSection(TWendlarixOptions& O, const QString& Section)
{
    const std::map<QString, TTableSubOptions*> Groups = {
        {u"AddressBar"_qs, O.AddressBar.get()}, {u"LinkBar"_qs, O.LinkBar.get()},
        {u"SearchBar"_qs, O.SearchBar.get()},   {u"Confirms"_qs, O.Confirm.get()},
        {u"SideBar"_qs, O.SideBar.get()},       {u"Startup"_qs, O.Startup.get()},
        {u"Finally"_qs, O.Finally.get()},       {u"Browser.Tab"_qs, O.Browser->Tab.get()},
        {u"Browser.Mouse"_qs, O.Browser->Mouse.get()}, {u"Browser.Security"_qs, O.Browser->Security.get()},
        {u"Browser"_qs, O.Browser.get()},       {u"Bookmark"_qs, O.Bookmark.get()},
        {u"General"_qs, O.General.get()},
    };
    return Groups.at(Section);
}

// Reads the text in the tree, bypassing the typed accessors. It moves the tree's selected section
// as a side effect, and an absent key gives a marker text that no caller expects.
QString StoredValue(TWendlarixOptions& O, const QString& Section, const QString& Key)
{
    EXPECT_TRUE(O.Tree()->SelectSection(Section));
    TIniNode* N = O.Tree()->GetKey(Key);
    return N ? N->Value : QStringLiteral("<missing>");
}

}  // namespace

// Every section, key and default of a new set against the golden file written from the tables.
TEST(WendlarixOptionsTest, NewSetHoldsEveryDocumentedKeyWithItsDefault)
{
    const auto Golden = ReadGolden();
    TWendlarixOptions O;
    TIniTree* T = O.Tree();
    std::map<QString, bool> Seen;
    for (TIniNode* S = T->FirstSection(); S; S = T->NextSection(S)) {
        SCOPED_TRACE(S->Name.toStdString());
        const auto It = Golden.find(S->Name);
        ASSERT_NE(It, Golden.end()) << "section not in the tables";
        Seen[S->Name] = true;
        EXPECT_EQ(S->IsList, It->second.IsList);
        std::map<QString, QString> Have;
        std::vector<QString> Lines;
        for (int I = 0; I < S->ChildCount(); ++I) {
            TIniNode* E = T->GetIniChild(S, I);
            Have[E->Name] = E->Value;
            Lines.push_back(E->Name);
        }
        // A list must match line by line and in order; the keyed sections below are compared
        // without regard to order.
        if (S->IsList) {
            std::vector<QString> Want;
            for (const auto& [Line, _] : It->second.Entries)
                Want.push_back(Line);
            EXPECT_EQ(Lines, Want);
            continue;
        }
        // Equal sizes together with the lookups below also rule out extra keys that the fixture
        // does not list.
        EXPECT_EQ(Have.size(), It->second.Entries.size());
        for (const auto& [Key, Value] : It->second.Entries) {
            // Must stop here on a missing key, since Have[Key] would insert an empty value.
            ASSERT_TRUE(Have.count(Key)) << Key.toStdString() << " missing";
            EXPECT_EQ(Have[Key], Value) << Key.toStdString();
        }
    }
    // The loop above finds sections that the fixture lacks; this one finds sections that the set
    // lacks.
    for (const auto& [Name, _] : Golden)
        EXPECT_TRUE(Seen.count(Name)) << Name.toStdString() << " not declared";
}

// Each served index names its key (through the setter and getter of its type); each gap raises.
TEST(WendlarixOptionsTest, IndexTablesNameTheirKeysAndGapsRaise)
{
    QFile F(QStringLiteral(WLX_FIXTURES "/options-indexes.txt"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    TWendlarixOptions O;
    int Checked = 0;
    for (const QString& L : QString::fromUtf8(F.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // A line reads section, kind, index and key, parted by single spaces; a key of "-" marks
        // an index that this type does not serve.
        const QStringList P = L.split(u' ');
        SCOPED_TRACE(L.toStdString());
        TTableSubOptions* G = GroupOfSection(O, P[0]);
        const QString Kind = P[1];
        const int Index = P[2].toInt();
        const QString Key = P[3];
        if (Key == u"-") {
            if (Kind == u"B") {
                EXPECT_THROW(G->GetBoolean(Index), EOptions);
                EXPECT_THROW(G->SetBoolean(Index, true), EOptions);
            } else if (Kind == u"I") {
                EXPECT_THROW(G->GetInteger(Index), EOptions);
                EXPECT_THROW(G->SetInteger(Index, 1), EOptions);
            } else {
                EXPECT_THROW(G->GetString(Index), EOptions);
                EXPECT_THROW(G->SetString(Index, u"x"_qs), EOptions);
            }
            continue;
        }
        ++Checked;
        if (Kind == u"B") {
            // Writing the opposite of the current value proves that the setter had an effect,
            // whatever the default is.
            const bool Was = G->GetBoolean(Index);
            EXPECT_EQ(Was, StoredValue(O, P[0], Key) == u"True");
            G->SetBoolean(Index, !Was);
            EXPECT_EQ(StoredValue(O, P[0], Key), Was ? u"False"_qs : u"True"_qs);
            EXPECT_EQ(G->GetBoolean(Index), !Was);
        } else if (Kind == u"I") {
            // The value carries the index, 7004 for index 4, so two indices of a group that shared
            // a key by mistake would show different numbers.
            G->SetInteger(Index, 7000 + Index);
            EXPECT_EQ(StoredValue(O, P[0], Key), QString::number(7000 + Index));
            EXPECT_EQ(G->GetInteger(Index), 7000 + Index);
        } else {
            const QString V = u"v"_qs + QString::number(Index);
            G->SetString(Index, V);
            EXPECT_EQ(StoredValue(O, P[0], Key), V);
            EXPECT_EQ(G->GetString(Index), V);
        }
        EXPECT_THROW(G->GetFloat(Index), EOptions);
    }
    // Without this an empty fixture would pass with nothing checked.
    EXPECT_GT(Checked, 100);
}

TEST(WendlarixOptionsTest, ErrorNamesActualClassAccessorAndIndex)
{
    TWendlarixOptions O;
    try {
        // The call goes through the browser group, and the message must name that group's class,
        // not a base class.
        O.Browser->GetBoolean(3);
        FAIL();
    } catch (const EOptions& E) {
        EXPECT_EQ(E.Message(), u"TBrowserOptions.GetBoolean:\r\ninvalid index\r\n3"_qs);
    }
    EXPECT_FALSE(O.GetBoolean(OptionIndex::PageRankEnabled));
    O.SetBoolean(OptionIndex::PageRankEnabled, true);
    // The set's own indices are stored in the section Main.
    EXPECT_EQ(StoredValue(O, u"Main"_qs, u"PageRankEnabled"_qs), u"True");
    EXPECT_THROW(O.GetBoolean(0), EOptions);
    EXPECT_THROW(O.SetBoolean(99, true), EOptions);
}

// A hand-edited number falls back to the declared default; the node's own getter still raises.
TEST(WendlarixOptionsTest, UnreadableIntegerGivesDeclaredDefault)
{
    QTemporaryDir Dir;
    QFile F(Dir.filePath(u"Wendlarix.ini"_qs));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // Numbers wider than 32 bits are no numbers either: they never wrap into some other value.
    F.write("[Browser]\r\nMaxBrowserCount=abc\r\n[Browser.Tab]\r\nWidth=\r\n[BugReport]\r\nWidth=12a\r\n"
            "[Browser.Mouse]\r\nWheelAction=99999999999999\r\nGestureThreshold=4294967304\r\n"
            "DoubleClickScrollThreshold=-2147483649\r\n");
    // Closing flushes the buffered text; the load would otherwise find an incomplete file.
    F.close();
    TWendlarixOptions O;
    O.LoadFromFile(F.fileName());
    EXPECT_EQ(O.Browser->GetInteger(OptionIndex::Browser::MaxBrowserCount), 32);
    EXPECT_EQ(O.Browser->Tab->GetInteger(OptionIndex::BrowserTab::Width), 120);
    EXPECT_EQ(O.Browser->Mouse->GetInteger(OptionIndex::BrowserMouse::WheelAction), 1);
    EXPECT_EQ(O.Browser->Mouse->GetInteger(OptionIndex::BrowserMouse::GestureThreshold), 8);
    // The stored number is one below the smallest 32-bit value. Wrapped it would read 2147483647;
    // the accessor must give the default 20.
    EXPECT_EQ(O.Browser->Mouse->GetInteger(OptionIndex::BrowserMouse::DoubleClickScrollThreshold), 20);
    O.Tree()->SelectSection(u"Browser"_qs);
    // The tree still holds the text abc, so the fallback belongs to the accessor and the node
    // itself goes on refusing it.
    EXPECT_THROW(O.Tree()->GetKey(u"MaxBrowserCount"_qs)->GetAsInteger(), Exception);
}

TEST(WendlarixOptionsTest, HomePageAndExternalBrowserStoredTrimmed)
{
    TWendlarixOptions O;
    const QString Padded = u" \t http://example.test/ \r\n"_qs;
    O.Browser->SetString(OptionIndex::Browser::HomePage, Padded);
    O.Browser->SetString(OptionIndex::Browser::UserAgent, Padded);
    O.Browser->SetString(OptionIndex::Browser::ExternalBrowser, Padded);
    // UserAgent and LastSearchEngine are the counter-cases: they get the same padded text and must
    // return it unchanged.
    O.Browser->SetString(OptionIndex::Browser::LastSearchEngine, Padded);
    EXPECT_EQ(O.Browser->GetString(OptionIndex::Browser::HomePage), u"http://example.test/");
    EXPECT_EQ(O.Browser->GetString(OptionIndex::Browser::UserAgent), Padded);
    EXPECT_EQ(O.Browser->GetString(OptionIndex::Browser::ExternalBrowser), u"http://example.test/");
    EXPECT_EQ(O.Browser->GetString(OptionIndex::Browser::LastSearchEngine), Padded);
}

TEST(WendlarixOptionsTest, DeletionFlagsAndDefaultSecurityBits)
{
    TWendlarixOptions O;
    EXPECT_EQ(O.Finally->GetDeleteFlags(), 0);
    // Boolean index -> flag bit.
    const std::pair<int, uint8_t> Cases[] = {{7, 0x01}, {1, 0x02}, {2, 0x04}, {0, 0x08},
                                             {4, 0x10}, {3, 0x20}, {5, 0x40}, {6, 0x80}};
    // The bits do not follow the index order: index 7 gives 0x01 and index 0 gives 0x08. With one
    // flag on at a time, a swapped pair shows up at once.
    for (const auto& [Index, Bit] : Cases) {
        for (int I = 0; I < 8; ++I)
            O.Finally->SetBoolean(I, I == Index);
        EXPECT_EQ(O.Finally->GetDeleteFlags(), Bit) << Index;
    }
    for (int I = 0; I < 8; ++I)
        O.Finally->SetBoolean(I, true);
    EXPECT_EQ(O.Finally->GetDeleteFlags(), 0xFF);

    auto* S = O.Browser->Security.get();
    EXPECT_EQ(S->GetDefaultSecurities(), 0x11);
    S->SetDefaultSecurities(0x6A);  // Java, DownloadActiveX, Sound, Video
    EXPECT_EQ(StoredValue(O, u"Browser.Security.Default"_qs, u"Java"_qs), u"True");
    EXPECT_EQ(StoredValue(O, u"Browser.Security.Default"_qs, u"Script"_qs), u"False");
    EXPECT_EQ(StoredValue(O, u"Browser.Security.Default"_qs, u"Video"_qs), u"True");
    EXPECT_EQ(S->GetDefaultSecurities(), 0x6A);
    // 0x11 shares no bit with 0x6A, so reading back exactly 0x11 shows that the setter also turns
    // off the flags that were on before.
    S->SetDefaultSecurities(0x11);
    EXPECT_EQ(S->GetDefaultSecurities(), 0x11);
}

TEST(WendlarixOptionsTest, HighlightColours)
{
    TWendlarixOptions O;
    TColorOptions* C = O.Color.get();
    EXPECT_EQ(C->GetCount(0), 5);
    try {
        C->GetCount(1);
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"TColorOptions.GetCount: Unknon Value");
    }
    struct Case { int Index; TColor Want; };
    // Indices wrap round the five colours in both directions: 7 gives the colour of 2, and -1 and
    // -6, five apart, give the same one.
    const Case Cases[] = {{0, 0x00FFFF80}, {2, 0x0080FF80}, {7, 0x0080FF80}, {-1, 0x00FF80FF}, {-6, 0x00FF80FF}};
    for (const Case& K : Cases)
        EXPECT_EQ(C->GetColor(K.Index), K.Want) << K.Index;

    // An unreadable line gives that line's default colour; a colour name reads as a colour.
    O.Tree()->ClearSection(u"BrowserHighlight"_qs);
    // Clearing empties the section but leaves it in the tree, so it can be found and filled again.
    TIniNode* S = nullptr;
    ASSERT_TRUE(O.Tree()->FindSection(u"BrowserHighlight"_qs, S));
    O.Tree()->AddNode(S, u"clRed"_qs);
    O.Tree()->AddNode(S, u"no colour"_qs);
    EXPECT_EQ(C->GetColor(0), 0x000000FFu);
    // The fallback goes by position: the second line is unreadable and gives the second default,
    // not the first.
    EXPECT_EQ(C->GetColor(1), 0x0080FFFFu);
    // An empty list gives the first default colour.
    O.Tree()->ClearSection(u"BrowserHighlight"_qs);
    EXPECT_EQ(C->GetCount(0), 0);
    // With no lines there is no count to wrap the index by, so index 3 gives the same colour as
    // the first default.
    EXPECT_EQ(C->GetColor(3), 0x00FFFF80u);
    C->ResetDefaults(0);
    EXPECT_EQ(C->GetCount(0), 5);
}

TEST(WendlarixOptionsTest, AssignOptionsCopiesListsAndSharesActions)
{
    // Declared before both sets because they only point to it; it is destroyed after them.
    QAction Wheel;
    Wheel.setObjectName(u"actionOpenNewBrowser"_qs);
    TWendlarixOptions A;
    A.Browser->IgnoreTitles.Add(u"title"_qs);
    A.Browser->Mouse->SetAction(maWheelClick, &Wheel);
    A.Browser->ProxyList->Add(NewProxyRecord());
    A.Browser->ProxyList->Current = u"p"_qs;
    A.Browser->FormDatas->FindOrAdd(u"http://a/"_qs)->Values.Add(u"v"_qs);
    A.Browser->Security->SecurityGroups.AddRecord(u"Safe"_qs, u"h"_qs, 0x02);
    A.Startup->StartupURLs.Add(u"http://start/"_qs);
    A.Browser->SetInteger(OptionIndex::Browser::MaxBrowserCount, 5);

    TWendlarixOptions B;
    B.AssignOptions(&A);
    EXPECT_EQ(B.Browser->GetInteger(OptionIndex::Browser::MaxBrowserCount), 5);
    EXPECT_EQ(B.Browser->Mouse->GetAction(maWheelClick), &Wheel);
    EXPECT_EQ(B.Browser->ProxyList->Count(), 1);
    EXPECT_EQ(B.Browser->ProxyList->Current, u"p");
    // Different pointers show that the proxy records are copied, whereas the mouse action above is
    // the same object in both sets.
    EXPECT_NE(B.Browser->ProxyList->GetItem(0), A.Browser->ProxyList->GetItem(0));
    EXPECT_EQ(B.Browser->FormDatas->GetItem(0)->Values.Text(), u"v\r\n");
    EXPECT_EQ(B.Browser->Security->SecurityGroups.GetItem(0)->Options, 0x02);
    EXPECT_EQ(B.Startup->StartupURLs.Count(), 1);
    // Changes B after the copy and looks at A, to show that the lists and the tree are not shared.
    B.Browser->IgnoreTitles.Add(u"more"_qs);
    B.Browser->SetInteger(OptionIndex::Browser::MaxBrowserCount, 9);
    EXPECT_EQ(A.Browser->IgnoreTitles.Count(), 1);
    EXPECT_EQ(A.Browser->GetInteger(OptionIndex::Browser::MaxBrowserCount), 5);

    // Another option-set class is refused before anything is copied.
    TOptions Plain;
    // B holds 9 at this point; finding it again after the exception shows that the refusal came
    // before the values were touched.
    EXPECT_THROW(B.AssignOptions(&Plain), Exception);
    EXPECT_EQ(B.Browser->GetInteger(OptionIndex::Browser::MaxBrowserCount), 9);
}
