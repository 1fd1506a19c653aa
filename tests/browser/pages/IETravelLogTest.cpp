#include "browser/pages/IETravelLog.h"

#include "RUV/RuvClasses.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/pages/BrowserStates.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QWebEngineHistory>

namespace {

TTravelLogEntries List(std::initializer_list<const char*> Names)
{
    TTravelLogEntries R;
    for (const char* N : Names)
        R.append({QString::fromUtf8(N).toUpper(), QStringLiteral("http://h/") + QString::fromUtf8(N)});
    return R;
}

QByteArray Encode(const TTravelLogEntries& Back, const TTravelLogEntries& Forward)
{
    TMemoryStream S;
    WriteTravelLogStream(&S, Back, Forward);
    return S.Bytes();
}

QByteArray Int(int32_t V)
{
    return QByteArray(reinterpret_cast<const char*>(&V), 4);
}

QByteArray Wide(const QString& S)
{
    return Int(int32_t(S.size())) + QByteArray(reinterpret_cast<const char*>(S.utf16()), S.size() * 2);
}

}  // namespace

// The stream form: nothing for an empty log; else each block is a count and its pairs, title
// before address, nearest first, and it reads back as written.
TEST(IETravelLogStreamTest, BlocksAreCountsAndPairs)
{
    EXPECT_TRUE(Encode({}, {}).isEmpty());
    const TTravelLogEntries Back = List({"b1", "b2"}), Forward = List({"f1"});
    const QByteArray Bytes = Encode(Back, Forward);
    QByteArray Expected = Int(2);
    for (const auto& E : Back)
        Expected += Wide(E.Title) + Wide(E.Url);
    Expected += Int(1) + Wide(Forward[0].Title) + Wide(Forward[0].Url);
    EXPECT_EQ(Bytes, Expected);

    for (const auto& [B, F] : std::vector<std::pair<TTravelLogEntries, TTravelLogEntries>>{
             {Back, Forward}, {Back, {}}, {{}, Forward}, {List({"日本語"}), {}}}) {
        TMemoryStream S(Encode(B, F));
        TTravelLogEntries RB, RF;
        ReadTravelLogStream(&S, RB, RF);
        EXPECT_EQ(RB, B);
        EXPECT_EQ(RF, F);
    }
    TMemoryStream Empty;
    TTravelLogEntries RB = Back, RF = Forward;
    ReadTravelLogStream(&Empty, RB, RF);
    EXPECT_TRUE(RB.isEmpty() && RF.isEmpty());
}

// A damaged stream raises instead of allocating or reading past its end.
TEST(IETravelLogStreamTest, DamagedStreamsRaise)
{
    const QByteArray Good = Encode(List({"b1", "b2"}), List({"f1"}));
    const std::vector<QByteArray> Bad = {
        Int(0x7fffffff),                        // a count the stream cannot hold
        Int(1) + Int(0x40000000),               // a title longer than the stream
        Good.left(Good.size() - 3),             // cut inside the last address
        Int(1) + Int(0) + Int(0),               // no forward block
        QByteArray("\x01\x00", 2),              // cut inside the first count
    };
    for (const QByteArray& B : Bad) {
        TMemoryStream S(B);
        TTravelLogEntries RB, RF;
        EXPECT_THROW(ReadTravelLogStream(&S, RB, RF), EReadError) << B.toHex().constData();
    }
}

namespace {

class IETravelLogTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        for (const char* N : {"p1", "p2", "p3", "p4", "p5"})
            Server.Page(QByteArray("/") + N, QByteArray("<title>") + N + "</title>" + N);
    }
    // The address of page Name (its title is Name).
    QString URL(const char* Name)
    {
        const QByteArray Path = QByteArray("/") + Name;
        return Server.URL(Path.constData());
    }
    // Loads page Name and waits for its load to end.
    bool Visit(TEmbeddedWB& B, const char* Name)
    {
        B.load(QUrl(URL(Name)));
        return Shows(B, Name);
    }
    bool Shows(TEmbeddedWB& B, const char* Name)
    {
        return WaitUntil([&] {
            return B.url() == QUrl(URL(Name)) && B.title() == QLatin1String(Name) && !B.page()->isLoading();
        });
    }
    TTravelLogEntries Pages(std::initializer_list<const char*> Names)
    {
        TTravelLogEntries R;
        for (const char* N : Names)
            R.append({QString::fromLatin1(N), URL(N)});
        return R;
    }
    TPageServer Server;
};

}  // namespace

// A page's own history is enumerated nearest first, saved in that order, and an entry handler
// that cancels on the third entry gets exactly three calls.
TEST_F(IETravelLogTest, EnumeratesAndSavesTheEnginesHistory)
{
    TEmbeddedWB B(Profile);
    TIETravelLog Log;
    Log.SetBrowser(&B);
    EXPECT_FALSE(Log.Connect());
    EXPECT_FALSE(Log.HasBack());
    EXPECT_FALSE(Log.TravelTo(-1));
    EXPECT_TRUE(TBrowserStates::SaveTravelLog(&B).isEmpty());
    for (const char* P : {"p1", "p2", "p3", "p4", "p5"})
        ASSERT_TRUE(Visit(B, P));
    ASSERT_TRUE(Log.TravelTo(-1));
    ASSERT_TRUE(Shows(B, "p4"));
    EXPECT_TRUE(Log.HasBack());
    EXPECT_TRUE(Log.HasForward());
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK), Pages({"p3", "p2", "p1"}));
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_FORE), Pages({"p5"}));
    EXPECT_EQ(TBrowserStates::SaveTravelLog(&B), Encode(Pages({"p3", "p2", "p1"}), Pages({"p5"})));

    QStringList Seen;
    Log.OnEntry = [&](TIETravelLog*, const QString& Title, const QString&, bool& Cancel) {
        Seen.append(Title);
        Cancel = Seen.size() == 3;
    };
    Log.EnumerateBack();
    EXPECT_EQ(Seen, (QStringList{"p3", "p2", "p1"}));
    Seen.clear();
    Log.OnEntry = [&](TIETravelLog*, const QString& Title, const QString&, bool&) { Seen.append(Title); };
    Log.EnumerateForward();
    EXPECT_EQ(Seen, QStringList{"p5"});
    EXPECT_FALSE(Log.TravelTo(2));
    EXPECT_FALSE(Log.TravelTo(-4));
}

// A log loaded into a fresh page that shows a document puts its entries around the current
// one: Back goes to the nearest saved entry, the entries passed on the way stay in the log in
// order, and a new navigation drops what lay ahead.
TEST_F(IETravelLogTest, RestoredEntriesTravelLikeTheirOwn)
{
    TEmbeddedWB B(Profile);
    TBrowserStates States(&B, 1);
    States.SetTravelLogStream(Encode(Pages({"p2", "p1"}), Pages({"p4", "p5"})));
    ASSERT_TRUE(Visit(B, "p3"));
    ASSERT_TRUE(States.RestoreTravelLog());
    EXPECT_FALSE(States.RestoreTravelLog());
    TIETravelLog Log;
    Log.SetBrowser(&B);
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK), Pages({"p2", "p1"}));
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_FORE), Pages({"p4", "p5"}));

    ASSERT_TRUE(Log.TravelTo(-1));
    ASSERT_TRUE(Shows(B, "p2"));
    ASSERT_TRUE(WaitUntil([&] { return Log.Entries(TIETravelLog::TLEF_RELATIVE_FORE) == Pages({"p3", "p4", "p5"}); }));
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK), Pages({"p1"}));
    // One step forward past the engine's newest entry: it becomes the engine's own.
    ASSERT_TRUE(Log.TravelTo(1));
    ASSERT_TRUE(Shows(B, "p3"));
    ASSERT_TRUE(WaitUntil([&] { return Log.Entries(TIETravelLog::TLEF_RELATIVE_FORE) == Pages({"p4", "p5"}); }));
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK), Pages({"p2", "p1"}));
    EXPECT_EQ(B.history()->count(), 2);
    // Two steps ahead at once skips p4, which stays behind on the way back.
    ASSERT_TRUE(Log.TravelTo(2));
    ASSERT_TRUE(Shows(B, "p5"));
    ASSERT_TRUE(WaitUntil([&] { return Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK) == Pages({"p4", "p3", "p2", "p1"}); }));
    EXPECT_FALSE(Log.HasForward());
    EXPECT_FALSE(Log.TravelTo(1));
    ASSERT_TRUE(Log.TravelTo(-3));
    ASSERT_TRUE(Shows(B, "p2"));
    ASSERT_TRUE(WaitUntil([&] { return Log.Entries(TIETravelLog::TLEF_RELATIVE_FORE) == Pages({"p3", "p4", "p5"}); }));
    // A link of the page itself drops the entries ahead.
    ASSERT_TRUE(Visit(B, "p4"));
    EXPECT_FALSE(Log.HasForward());
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK), Pages({"p2", "p1"}));
}

// A damaged kept log is dropped; the page keeps its own history.
TEST_F(IETravelLogTest, DamagedKeptLogIsDropped)
{
    TEmbeddedWB B(Profile);
    TBrowserStates States(&B, 1);
    States.SetTravelLogStream(Int(5) + Int(1));
    EXPECT_FALSE(States.RestoreTravelLog()) << "no document yet";
    States.SetTravelLogStream(Int(5) + Int(1));
    ASSERT_TRUE(Visit(B, "p1"));
    EXPECT_FALSE(States.RestoreTravelLog());
    EXPECT_TRUE(States.TravelLogStream.isEmpty());
    TIETravelLog Log;
    Log.SetBrowser(&B);
    EXPECT_FALSE(Log.HasBack());
    EXPECT_FALSE(Log.HasForward());
}

// The open pages keep their back and forward entries across a restart: the restored page's
// Back list names them, nearest first, and Back goes to the nearest.
TEST_F(IETravelLogTest, BackAndForwardSurviveARestart)
{
    TDataFolder D;
    {
        auto Main = NewWindow();
        Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupRestoreLastBrowser, true);
        // A Ctrl that an earlier test of the process left held must not stop the restore.
        Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupNoRestoreIfCtrlKeyDown, false);
        Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
        Main->show();
        Main->Pages().OpenURLs(QStringList{URL("p1")});
        ASSERT_EQ(Main->Pages().BrowserCount(), 1);
        TEmbeddedWB* B = Main->Pages().Browser(0);
        ASSERT_TRUE(Shows(*B, "p1"));
        for (const char* P : {"p2", "p3"})
            ASSERT_TRUE(Visit(*B, P));
        Main->Actions().Action(u"actionBrowserBack")->trigger();
        ASSERT_TRUE(Shows(*B, "p2"));
        EXPECT_TRUE(Main->close());
    }
    auto Again = NewWindow();
    Again->show();
    ASSERT_EQ(Again->Pages().BrowserCount(), 1);
    TEmbeddedWB* B = Again->Pages().Browser(0);
    ASSERT_TRUE(Shows(*B, "p2"));
    QAction* Back = Again->Actions().Action(u"actionBrowserBack");
    ASSERT_TRUE(WaitUntil([&] { return Back->isEnabled(); }));
    QMenu* BackList = Again->findChild<QMenu*>(QStringLiteral("mitemBrowserBack"));
    ASSERT_NE(BackList, nullptr);
    Q_EMIT BackList->aboutToShow();
    QStringList Captions;
    for (QAction* A : BackList->actions())
        if (A->property("GeneratedMenuItem").toBool())
            Captions.append(A->text());
    EXPECT_EQ(Captions, QStringList{"p1"});
    QMenu* ForwardList = Again->findChild<QMenu*>(QStringLiteral("mitemBrowserForward"));
    ASSERT_NE(ForwardList, nullptr);
    Q_EMIT ForwardList->aboutToShow();
    Captions.clear();
    for (QAction* A : ForwardList->actions())
        if (A->property("GeneratedMenuItem").toBool())
            Captions.append(A->text());
    EXPECT_EQ(Captions, QStringList{"p3"});
    Back->trigger();
    ASSERT_TRUE(Shows(*B, "p1"));
}
