#include "browser/frame/WebSearch.h"

#include "bookmarks/SearchTexts.h"
#include "browser/pages/BrowserStates.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

#include <QDir>

#include <gtest/gtest.h>

// Each encoding gives the bytes the engine expects, hex in lower case; characters code page 932
// lacks become one "?" under the ANSI encodings; other values leave the text untouched.
TEST(WebSearchTest, QueriesAreEncodedAsTheEngineAsks)
{
    struct Case {
        const char16_t* Text;
        int Encode;
        const char* Query;
    };
    const Case Cases[] = {
        {u"あ い~", 1, "%82%a0+%82%a2%7e"},
        {u"あ い~", 3, "%a4%a2+%a4%a4%7e"},
        {u"あ", 2, "%e3%81%82"},
        {u"two words", 2, "two+words"},
        {u"!$'()*-.@_AZaz09", 1, "!$'()*-.@_AZaz09"},
        {u"ｱ", 1, "%b1"},
        {u"ｱ", 3, "%8e%b1"},
        {u"a\U0001F600b€", 1, "a%3fb%3f"},
        {u"\U0001F600", 3, "%3f"},
        {u"\U0001F600", 2, "%f0%9f%98%80"},
        {u"a&b #c", 0, "a&b #c"},
        {u"a&b", 7, "a&b"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(EncodeSearchQuery(QString::fromUtf16(C.Text), C.Encode), QString::fromLatin1(C.Query))
            << QString::fromUtf16(C.Text).toStdString() << ' ' << C.Encode;
}

namespace {

class MainSearchTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Engines = TCustomTree::New<TSearchEngineTree>();
        Texts = TCustomTree::New<TSearchTextTree>();
        Texts->EngineTree = Engines.get();
    }
    TSearchEngineNode* AddEngine(const QString& Title, const QString& First, int Encode = 2, const QString& Last = QString())
    {
        Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
        auto* E = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(nullptr));
        E->Title = Title;
        E->First = First;
        E->Encode = Encode;
        E->Last = Last;
        return E;
    }
    // The window searches with this test's trees.
    std::unique_ptr<TformMain> SearchWindow()
    {
        auto Main = NewWindow();
        Main->Stores().ReplaceSearchTrees(std::move(Engines), std::move(Texts));
        return Main;
    }
    static QStringList History(TformMain& Main)
    {
        QStringList R;
        for (int I = 0; TSearchTextNode* N = Main.Stores().SearchTextTree()->GetItem(I); ++I)
            R.append(N->Text + u'@' + (N->Engine ? N->Engine->Title : QString()));
        return R;
    }

    std::unique_ptr<TSearchEngineTree> Engines;
    std::unique_ptr<TSearchTextTree> Texts;
};

}  // namespace

// A group names its engines at "|"; names are trimmed, empty and unknown names are skipped, and
// a group named inside a group is not searched (one level only). Other engines are no group.
TEST_F(MainSearchTest, GroupMembersAreTheNamedEnginesOneLevelDeep)
{
    TSearchEngineNode* A = AddEngine("A", "http://a/?q=");
    AddEngine("B", "group:A|C");
    TSearchEngineNode* C = AddEngine("C", "http://c/?q=");
    AddEngine("A", "http://second-a/?q=");
    TSearchEngineNode* Group = AddEngine("G", "group: C | B || Missing |A");
    EXPECT_EQ(SearchGroupMembers(*Engines, *Group), (std::vector<TSearchEngineNode*>{C, A}));
    EXPECT_TRUE(SearchGroupMembers(*Engines, *A).empty());
    EXPECT_FALSE(IsSearchGroup(*AddEngine("H", "http://h/?group:x")));
    EXPECT_EQ(SearchURL(*A, "two words"), "http://a/?q=two+words");
}

// Each encoding reaches the engine as the bytes it defines, between the engine's two parts; the
// search page keeps the engine's switches and its pages do not inherit them; the history gets
// the text once per search with the engine searched.
TEST_F(MainSearchTest, EachEncodingReachesTheEngineAsItsBytes)
{
    TPageServer Server;
    Server.Page("/s", "<html><head><title>S</title></head><body></body></html>");
    TSearchEngineNode* Engine[] = {AddEngine("SJIS", Server.URL("/s?e=1&q="), 1, "&x=1"),
                                   AddEngine("UTF8", Server.URL("/s?e=2&q="), 2),
                                   AddEngine("EUC", Server.URL("/s?e=3&q="), 3)};
    Engine[1]->Securities = QStringLiteral("-------");
    auto Main = SearchWindow();
    for (TSearchEngineNode* E : Engine)
        Main->Search().WebSearch(E, QStringLiteral("あ い~"));
    ASSERT_EQ(Main->Pages().BrowserCount(), 3);
    // The engine's address handling writes the hex digits in upper case and "%7e" as "~" (the
    // same bytes by the URL rules), so the requests are compared by the bytes they carry.
    const auto Received = [&](const QByteArray& Query) {
        const auto R = Server.Requests.Items();
        return std::any_of(R.begin(), R.end(), [&](const QByteArray& T) {
            return QByteArray::fromPercentEncoding(T) == QByteArray::fromPercentEncoding(Query);
        });
    };
    for (const char* Query : {"/s?e=1&q=%82%a0+%82%a2%7e&x=1", "/s?e=2&q=%e3%81%82+%e3%81%84%7e", "/s?e=3&q=%a4%a2+%a4%a4%7e"})
        EXPECT_TRUE(WaitUntil([&] { return Received(Query); })) << Query;
    EXPECT_EQ(Server.Requests.Items().size() - size_t(Server.Count("/favicon.ico")), 3u);
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(Main->Pages().Browser(1))->SecurityCustomized);
    EXPECT_EQ(Main->Pages().Browser(1)->Securities(), 0u);
    // The same text searched again moves to the front with the engine of the latest search.
    EXPECT_EQ(History(*Main), QStringList{"あ い~@EUC"});
}

// A group searches with each engine it names in a page of its own and is recorded once; at the
// page limit nothing opens and nothing is recorded; an empty text is never recorded.
TEST_F(MainSearchTest, GroupSearchOpensOnePagePerEngineAndRecordsOnce)
{
    TPageServer Server;
    Server.Page("/a", "<html><head><title>A</title></head><body></body></html>");
    Server.Page("/c", "<html><head><title>C</title></head><body></body></html>");
    AddEngine("A", Server.URL("/a?q="));
    AddEngine("B", "group:A|C");
    AddEngine("C", Server.URL("/c?q="));
    TSearchEngineNode* Group = AddEngine("ABC", "group:A|B|C");
    auto Main = SearchWindow();
    Main->Search().WebSearch(Group, QStringLiteral("x"));
    ASSERT_EQ(Main->Pages().BrowserCount(), 2);
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/a?q=x") == 1 && Server.Count("/c?q=x") == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    const auto R = Server.Requests.Items();
    EXPECT_EQ(std::count_if(R.begin(), R.end(), [](const QByteArray& T) { return !T.startsWith("/favicon"); }), 2);
    EXPECT_EQ(History(*Main), QStringList{"x@ABC"});

    Main->Search().WebSearch(Group, QString());
    EXPECT_EQ(Main->Pages().BrowserCount(), 4);
    EXPECT_EQ(History(*Main), QStringList{"x@ABC"});

    Main->Pages().CloseAllPages();
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::MaxBrowserCountEnabled, true);
    Main->MainOptions()->Browser->SetInteger(OptionIndex::Browser::MaxBrowserCount, 0);
    Main->Search().WebSearch(Group, QStringLiteral("y"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 0);
    EXPECT_EQ(History(*Main), QStringList{"x@ABC"});
}

// Words typed as an address search with the chosen engine; with no engine, a group or a
// separator chosen they go to the web search of the settings, which is a web address in any
// case, never a file name.
TEST_F(MainSearchTest, TypedWordsSearchTheCurrentEngine)
{
    TPageServer Server;
    Server.Page("/find", "<html><head><title>F</title></head><body></body></html>");
    TSearchEngineNode* Engine = AddEngine("E", Server.URL("/find?q="), 2, "&from=address");
    TSearchEngineNode* Group = AddEngine("G", "group:E");
    TSearchEngineNode* Separator = AddEngine("-", QString());

    const QString Fallback = TypedWordsSearchURL(QStringLiteral("two words"), nullptr);
    EXPECT_EQ(TEmbeddedWB::AddressToURL(Fallback, QDir::tempPath()).scheme(), QStringLiteral("https"));
    EXPECT_TRUE(Fallback.endsWith(QLatin1String("&q=two+words"))) << Fallback.toStdString();
    for (const TCustomNode* N : {static_cast<TCustomNode*>(Group), static_cast<TCustomNode*>(Separator)})
        EXPECT_EQ(TypedWordsSearchURL(QStringLiteral("two words"), N), Fallback);
    EXPECT_EQ(TypedWordsSearchURL(QStringLiteral("two words"), Engine), Server.URL("/find?q=two+words&from=address"));

    auto Main = SearchWindow();
    Main->MainOptions()->CurrentSearchEngine = Engine;
    TEmbeddedWB* B = Main->Pages().CreateBrowser();
    Main->Pages().NavigateBrowser(B, QStringLiteral("wendlarixword"));
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/find?q=wendlarixword&from=address") == 1; }));
    Main->MainOptions()->CurrentSearchEngine = nullptr;
}
