// The automation object's members against a fake window, called in-process.
#include "browser/automation/AutomationApi.h"
#include "support/FakeAutomationContext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QTemporaryDir>

namespace {

// gtest builds a new fixture object for each test, so pages, recorded calls and results do not
// carry over. The two pages have IDs 7 and 9 at indexes 0 and 1, so an answer that mixed up an ID
// with an index would show at once.
class AutomationApiTest : public ::testing::Test {
protected:
    AutomationApiTest() : Api(Ctx)
    {
        Ctx.Pages = {TFakeAutomationContext::Page(7, QStringLiteral("http://a/"), QStringLiteral("A")),
                     TFakeAutomationContext::Page(9, QStringLiteral("http://b/"), QStringLiteral("B"))};
        Ctx.Active = 0;
    }
    TFakeAutomationContext Ctx;
    // Must stay declared after Ctx: members are initialised in declaration order, and the
    // constructor hands Ctx to Api. The tests later change Ctx and expect Api to see it, so both
    // must live equally long.
    TAPI Api;
};

TEST_F(AutomationApiTest, PagesAreNamedByIDAndAMissingIDGetsTheFixedAnswers)
{
    EXPECT_EQ(Api.GetCount(), 2);
    // Index in, ID out; GetIndex below goes the other way, and -1 is its answer for an ID that no
    // page has, since 0 is a valid index.
    EXPECT_EQ(Api.GetDocumentID(0), 7);
    EXPECT_EQ(Api.GetDocumentID(1), 9);
    // Out of range on both sides.
    for (int Index : {-1, 2, 99})
        EXPECT_EQ(Api.GetDocumentID(Index), 0) << Index;
    EXPECT_EQ(Api.GetIndex(9), 1);
    EXPECT_EQ(Api.GetTitle(9), QStringLiteral("B"));

    // 8 lies between the two real IDs, so a lookup that took the nearest page instead of an exact
    // match would fail here.
    const int Missing = 8;
    EXPECT_EQ(Api.GetIndex(Missing), -1);
    EXPECT_EQ(Api.GetAutoRefresh(Missing), -1);
    EXPECT_EQ(Api.GetTitle(Missing), QString());
    EXPECT_FALSE(Api.IsBusy(Missing));
    EXPECT_FALSE(Api.IsNavigateLock(Missing));
    EXPECT_FALSE(Api.IsRead(Missing));
    EXPECT_FALSE(Api.IsJavaScriptEnabled(Missing));
    EXPECT_FALSE(Api.Search(Missing, QStringLiteral("x")));
    // Nothing happens to the others.
    Api.Navigate(Missing, QStringLiteral("http://c/"));
    Api.Close(Missing);
    // All seven flags are off, which would leave 0 in a page's set; the 0x7F expected below
    // therefore shows that neither page was written to.
    Api.SetSecurity(Missing, false, false, false, false, false, false, false);
    Api.SetNavigateLock(Missing, true);
    Api.SetAutoRefresh(Missing, 30);
    // A fatal check, because Pages[0] is indexed further down.
    ASSERT_EQ(Ctx.Pages.size(), 2u);
    for (const auto& P : Ctx.Pages) {
        EXPECT_EQ(P.Securities, 0x7Fu);
        EXPECT_FALSE(P.Lock);
        EXPECT_EQ(P.Refresh, 0);
    }
    EXPECT_EQ(Ctx.Pages[0].URL, QStringLiteral("http://a/"));
    // A missing ID is an ordinary answer of the interface and not an error, so no error may be
    // left behind.
    EXPECT_TRUE(Api.LastError().isEmpty());
}

TEST_F(AutomationApiTest, NewWindowNavigateCloseAndTheAddressGetters)
{
    const int ID = Api.NewWindow(QStringLiteral("http://n/"), false);
    // The fake hands out 100 and then 101, well away from the IDs 7 and 9 of the fixture.
    EXPECT_EQ(ID, 100);
    EXPECT_EQ(Api.GetActiveIndex(), 0) << "a page opened in the background leaves the active tab";
    EXPECT_EQ(Api.GetIndex(ID), 2);
    EXPECT_EQ(Api.NewWindow(QStringLiteral("http://m/"), true), 101);
    // Pages 7, 9 and 100 hold indexes 0 to 2, so the new foreground page is tab 3.
    EXPECT_EQ(Api.GetActiveIndex(), 3);
    EXPECT_EQ(Api.GetURL(), QStringLiteral("http://m/"));

    Api.Navigate(9, QStringLiteral("http://b2/"));
    EXPECT_EQ(Ctx.Pages[1].URL, QStringLiteral("http://b2/"));
    // URL put goes to the active page with the page's own navigation.
    Api.SetURL(QStringLiteral("http://put/"));
    // The "direct:" mark sets this path apart from Navigate, whose address above arrived unmarked.
    EXPECT_EQ(Ctx.Pages[3].URL, QStringLiteral("direct:http://put/"));

    // The lock has to be set before the close, as it is what makes Close(7) do nothing; page 9 has
    // no lock and goes.
    Api.SetNavigateLock(7, true);
    Api.Close(7);
    EXPECT_EQ(Api.GetIndex(7), 0) << "a locked page stays open";
    Api.Close(9);
    EXPECT_EQ(Api.GetIndex(9), -1);

    Ctx.RefuseNewPages = true;
    // 0 stands for "no page", the same value GetDocumentID gives for an index out of range.
    EXPECT_EQ(Api.NewWindow(QStringLiteral("http://x/"), true), 0);

    Api.SetAddressBarString(QStringLiteral("typed"));
    EXPECT_EQ(Api.GetAddressBarString(), QStringLiteral("typed"));
    Ctx.Active = -1;
    EXPECT_EQ(Api.GetURL(), QString()) << "no active page, no URL";
    // With no active page the put is dropped silently: it opens no page of its own accord and
    // raises no error.
    Api.SetURL(QStringLiteral("http://nowhere/"));
    EXPECT_TRUE(Api.LastError().isEmpty());
}

TEST_F(AutomationApiTest, SecurityFlagsMapToTheSetBitsAndBack)
{
    struct TCase {
        std::array<bool, 7> Flags;
        uint32_t Bits;
    };
    const TCase Cases[] = {
        {{true, false, false, false, false, false, false}, 0x01}, {{false, true, false, false, false, false, false}, 0x02},
        {{false, false, true, false, false, false, false}, 0x04}, {{false, false, false, true, false, false, false}, 0x08},
        {{false, false, false, false, true, false, false}, 0x10}, {{false, false, false, false, false, true, false}, 0x20},
        {{false, false, false, false, false, false, true}, 0x40}, {{true, true, true, true, true, true, true}, 0x7F},
    };
    for (const TCase& C : Cases) {
        const auto& F = C.Flags;
        // The cases run on the same page without a reset, so each call must replace the whole set:
        // the second case expects 0x02 although the first left 0x01 there.
        Api.SetSecurity(9, F[0], F[1], F[2], F[3], F[4], F[5], F[6]);
        EXPECT_EQ(Ctx.Pages[1].Securities, C.Bits);
        // The getters are listed in the order of SetSecurity's parameters, so Got[I] and F[I]
        // speak of the same flag. A swapped pair of bits in setter and getter alike is caught by
        // the bit check above.
        const bool Got[] = {Api.IsJavaScriptEnabled(9), Api.IsJavaEnabled(9),  Api.IsRunActiveXEnabled(9),
                            Api.IsDownloadActiveXEnabled(9), Api.IsPictureEnabled(9), Api.IsSoundEnabled(9),
                            Api.IsVideoEnabled(9)};
        for (size_t I = 0; I < 7; ++I)
            EXPECT_EQ(Got[I], F[I]) << "bits " << C.Bits << " flag " << I;
    }
    // Page 7 keeps its full set, as the ID limits the change to one page.
    EXPECT_EQ(Ctx.Pages[0].Securities, 0x7Fu);
}

TEST_F(AutomationApiTest, VersionTextWithoutDotsIsTheNumber)
{
    const std::pair<const char*, int> Cases[] = {{"2.0.1.5", 2015}, {"1.2.3.4", 1234}, {"0.1.0", 10}, {"", 0}};
    for (const auto& [Text, Number] : Cases) {
        Ctx.Version = QString::fromLatin1(Text);
        EXPECT_EQ(Api.GetVersion(), Number) << Text;
    }
}

TEST_F(AutomationApiTest, InputBoxResultAndDefaultWhenCancelled)
{
    // Before the first box the result is 0, the same as after a cancelled one.
    EXPECT_EQ(Api.GetResult(), 0);
    Ctx.Typed = QStringLiteral("typed");
    Ctx.Confirm = true;
    EXPECT_EQ(Api.InputBox(QStringLiteral("Name?"), QStringLiteral("def")), QStringLiteral("typed"));
    EXPECT_EQ(Api.GetResult(), 1);
    // The fake records title, prompt and default in one string; the title is the application's
    // name, as InputBox takes none.
    EXPECT_EQ(Ctx.Inputs.last(), QStringLiteral("Wendlarix|Name?|def"));
    Ctx.Confirm = false;
    EXPECT_EQ(Api.InputBox(QStringLiteral("Name?"), QStringLiteral("def")), QStringLiteral("def"));
    // The result was 1 after the confirmed box, so 0 here shows that a cancel overwrites it.
    EXPECT_EQ(Api.GetResult(), 0);
    // Another object (another script) has a result of its own.
    Ctx.Confirm = true;
    // Both objects share one context, so the result has to be kept in the object: 1 in Other must
    // leave the 0 in Api alone.
    TAPI Other(Ctx);
    Other.InputBox(QStringLiteral("p"), QString());
    EXPECT_EQ(Other.GetResult(), 1);
    EXPECT_EQ(Api.GetResult(), 0);
}

TEST_F(AutomationApiTest, HilightIgnoresItsIDAndWorksOnTheActivePage)
{
    Ctx.Active = 1;
    Api.Hilight(7, QStringLiteral("word"));
    // ID 7 is the page at index 0, yet the fake recorded index 1, the active one.
    EXPECT_EQ(Ctx.Highlighted, QStringList{QStringLiteral("1:word")});
    // The word is also put into the search bar; without an active page, as checked below, that
    // step is left out too.
    EXPECT_EQ(Api.GetSearchBarString(), QStringLiteral("word"));
    Ctx.Active = -1;
    Api.Hilight(7, QStringLiteral("other"));
    EXPECT_EQ(Ctx.Highlighted.size(), 1) << "without an active page nothing is highlighted";
    EXPECT_EQ(Api.GetSearchBarString(), QStringLiteral("word"));
}

TEST_F(AutomationApiTest, SearchFindsForwardAndAnEmptyKeywordIsFalse)
{
    Ctx.Pages[1].Text = QStringLiteral("the quick brown fox");
    EXPECT_TRUE(Api.Search(9, QStringLiteral("brown")));
    EXPECT_FALSE(Api.Search(9, QStringLiteral("lazy")));
    EXPECT_FALSE(Api.Search(9, QString()));
}

TEST_F(AutomationApiTest, SaveFavoriteAnswersWhetherTheFileWasSaved)
{
    EXPECT_TRUE(Api.SaveFavorite(QStringLiteral("ignored.xml")));
    Ctx.SaveWorks = false;
    EXPECT_FALSE(Api.SaveFavorite(QString()));
    // The failed save counts as well: both calls reached the context, and the answer is that of
    // the save itself.
    EXPECT_EQ(Ctx.Saves, 2);
    EXPECT_EQ(Ctx.Bookmarks, QStringLiteral("/data/Bookmark.xml")) << "the file name is not used";
}

TEST_F(AutomationApiTest, ProfileExReadsIniFilesOnlyAndNeverWrites)
{
    QTemporaryDir Dir;
    const QString Ini = Dir.filePath(QStringLiteral("tool.ini"));
    {
        // The inner block closes the file, which flushes QFile's buffer; without it the reads
        // below could find an empty file.
        QFile F(Ini);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        // The name is two characters in UTF-8, three bytes each, so reading the file in another
        // encoding would give a different text.
        F.write("[Main]\nCount=12\nName=\xE6\x97\xA5\xE6\x9C\xAC\n");
    }
    // The bytes before the first read, compared again at the end to show that reading rewrote
    // nothing.
    const QByteArray Before = [&] {
        QFile F(Ini);
        F.open(QIODevice::ReadOnly);
        return F.readAll();
    }();
    const QString Main = QStringLiteral("Main");
    EXPECT_EQ(Api.GetProfileIntEx(Main, QStringLiteral("Count"), 5, Ini), 12);
    EXPECT_EQ(Api.GetProfileIntEx(Main, QStringLiteral("Absent"), 5, Ini), 5);
    // An existing key in a missing section counts as absent, so the default 5 comes back and not
    // the 12 of the other section.
    EXPECT_EQ(Api.GetProfileIntEx(QStringLiteral("Other"), QStringLiteral("Count"), 5, Ini), 5);
    EXPECT_EQ(Api.GetProfileStringEx(Main, QStringLiteral("Name"), QStringLiteral("d"), Ini), QStringLiteral("日本"));
    EXPECT_EQ(Api.GetProfileStringEx(Main, QStringLiteral("Absent"), QStringLiteral("d"), Ini), QStringLiteral("d"));
    // A file that does not exist: 0 and empty, whatever the default.
    const QString Gone = Dir.filePath(QStringLiteral("gone.ini"));
    EXPECT_EQ(Api.GetProfileIntEx(Main, QStringLiteral("Count"), 5, Gone), 0);
    EXPECT_EQ(Api.GetProfileStringEx(Main, QStringLiteral("Name"), QStringLiteral("d"), Gone), QString());
    EXPECT_FALSE(QFileInfo::exists(Gone));
    // Only ini files are read.
    const QString Other = Dir.filePath(QStringLiteral("secret.txt"));
    // The same content under another extension, so the refusal can come from the name alone.
    QFile::copy(Ini, Other);
    // 0 and not the default 5: a refused file is answered like a missing one, but with an error
    // set.
    EXPECT_EQ(Api.GetProfileIntEx(Main, QStringLiteral("Count"), 5, Other), 0);
    EXPECT_EQ(Api.LastErrorName(), AutomationErrors::InvalidArgs);
    EXPECT_EQ(Api.GetProfileStringEx(Main, QStringLiteral("Name"), QStringLiteral("d"), Other), QString());
    EXPECT_EQ(Api.LastErrorName(), AutomationErrors::InvalidArgs);

    QFile F(Ini);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), Before);
    // The two are tool.ini and secret.txt; a gone.ini made by the reads would be the third.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 2) << "no file was made beside it";
}

TEST_F(AutomationApiTest, ThePageObjectsAreNotSupportedAndTheStubsSucceed)
{
    // Checked after each call, since LastErrorName tells of the latest call.
    Api.GetWindowObject(7);
    EXPECT_EQ(Api.LastErrorName(), AutomationErrors::NotSupported);
    Api.GetDocumentObject(7);
    EXPECT_EQ(Api.LastErrorName(), AutomationErrors::NotSupported);
    Api.GetWebBrowserObject(7);
    EXPECT_EQ(Api.LastErrorName(), AutomationErrors::NotSupported);

    Api.WriteProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    // The stubs accept a write but keep nothing, and they do not hand back the caller's default
    // either: neither "v" nor "d" is returned, and the number is 0 and not 3.
    EXPECT_EQ(Api.GetProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("d")), QString());
    EXPECT_EQ(Api.GetProfileInt(QStringLiteral("s"), QStringLiteral("k"), 3), 0);
    Api.OutputAddString(QStringLiteral("x"));
    EXPECT_EQ(Api.OutputGetCount(), 0);
    EXPECT_EQ(Api.MaskedInputBox(QStringLiteral("p"), QStringLiteral("d")), QString());
    // The NotSupported error from above is gone, so a call that succeeds clears the one before it.
    EXPECT_TRUE(Api.LastError().isEmpty());
}

TEST_F(AutomationApiTest, PathsBoxesAndStores)
{
    EXPECT_EQ(Api.GetAppPath(), QStringLiteral("/prog/"));
    EXPECT_EQ(Api.GetUserPath(), QStringLiteral("/data/"));
    EXPECT_EQ(Api.GetScriptPath(), QStringLiteral("/data/scripts/"));
    EXPECT_EQ(Api.GetResourcePath(), QStringLiteral("/data/resource/"));
    Api.SetUserAgent(QStringLiteral("Agent/1"));
    EXPECT_EQ(Api.GetUserAgent(), QStringLiteral("Agent/1"));
    EXPECT_EQ(Api.GetHandle(), 4242);
    EXPECT_TRUE(Api.GetCtrlDown());
    Ctx.BoxAnswer = 7;
    // The flags 0x24 appear as decimal 36 in the record checked below.
    EXPECT_EQ(Api.MsgBox(QStringLiteral("Sure?"), QStringLiteral("T"), 0x24), 7);
    Api.MessageBox(QStringLiteral("Hello"));
    // MessageBox takes just a text, so the application's name and flags 0 are filled in for it.
    EXPECT_EQ(Ctx.Boxes, (QStringList{QStringLiteral("Sure?|T|36"), QStringLiteral("Hello|Wendlarix|0")}));
    Api.AddSearchBarHistory(QStringLiteral("kw"));
    EXPECT_EQ(Ctx.History, QStringList{QStringLiteral("kw")});
    Api.SaveClosedURL();
    EXPECT_EQ(Ctx.ClosedSaves, 1);
    Api.Beep();
    EXPECT_EQ(Ctx.Beeps, 1);
    // The fixture has two tabs, so index 5 is out of range and tab 0 stays active.
    Api.SetActiveIndex(5);
    EXPECT_EQ(Api.GetActiveIndex(), 0) << "an index without a tab activates nothing";
    Api.SetActiveIndex(1);
    EXPECT_EQ(Api.GetActiveIndex(), 1);
}

// With scripts off every member of the interface answers the error and changes nothing.
TEST_F(AutomationApiTest, EveryMemberAnswersAnErrorWhileScriptsAreOff)
{
    Ctx.Allow = false;
    const QMetaObject* M = Api.metaObject();
    int Called = 0;
    // Starting at methodOffset skips what QObject itself declares. That matters: deleteLater is a
    // public slot there, and invoking it on Api, a member not made with new, would break the test.
    for (int I = M->methodOffset(); I < M->methodCount(); ++I) {
        const QMetaMethod Method = M->method(I);
        if (Method.methodType() != QMetaMethod::Slot || Method.access() != QMetaMethod::Public)
            continue;
        // Arguments of each type the interface uses.
        QString S = QStringLiteral("x.ini");
        // 7 is an existing page and the text ends in .ini, so a missing page or a refused file
        // name cannot be the cause of the error. Q_ARG keeps the address of its variable, so these
        // locals must live until the invoke.
        int N = 7;
        bool B = true;
        std::vector<QGenericArgument> Args;
        for (int P = 0; P < Method.parameterCount(); ++P) {
            switch (Method.parameterType(P)) {
            case QMetaType::QString: Args.push_back(Q_ARG(QString, S)); break;
            case QMetaType::Int: Args.push_back(Q_ARG(int, N)); break;
            case QMetaType::Bool: Args.push_back(Q_ARG(bool, B)); break;
            // FAIL leaves the test, so a slot with a new parameter type must get a case here
            // first.
            default: FAIL() << Method.methodSignature().constData();
            }
        }
        // QMetaMethod::invoke takes up to ten arguments; default-made ones count as not given.
        Args.resize(10);
        // A direct connection runs the slot inside this call, so the error read next belongs to
        // this member.
        ASSERT_TRUE(Method.invoke(&Api, Qt::DirectConnection, Args[0], Args[1], Args[2], Args[3], Args[4], Args[5],
                                  Args[6], Args[7], Args[8], Args[9]))
            << Method.methodSignature().constData();
        EXPECT_EQ(Api.LastErrorName(), AutomationErrors::NotAllowed) << Method.methodSignature().constData();
        ++Called;
    }
    // Guards against a filter that skips members. It matches the method count the server test
    // expects of the XML file, so both change when a member is added.
    EXPECT_EQ(Called, 81);
    EXPECT_EQ(Ctx.Pages.size(), 2u);
    EXPECT_EQ(Ctx.Address, QString());
    EXPECT_EQ(Ctx.Saves + Ctx.Beeps + Ctx.ClosedSaves, 0);
    EXPECT_TRUE(Ctx.Boxes.isEmpty() && Ctx.Inputs.isEmpty() && Ctx.History.isEmpty());
    // Switched on again, without a new object.
    Ctx.Allow = true;
    // The permission is asked at each call and not stored when the object is made.
    EXPECT_EQ(Api.GetCount(), 2);
    EXPECT_TRUE(Api.LastError().isEmpty());
}

}  // namespace
