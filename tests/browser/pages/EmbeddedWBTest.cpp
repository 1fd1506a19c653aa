#include "browser/pages/EmbeddedWB.h"

#include "platform/AppException.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <map>
#include <stdexcept>

namespace {

// Serves Page for every path but the icon.
class TPageServer {
public:
    explicit TPageServer(QByteArray Page)
        : FServer([this, Page](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              const QByteArray Line = Head.left(Head.indexOf("\r\n"));
              Requests.Add(Line);
              if (Line.contains("favicon")) {
                  C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                  return;
              }
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(Page.size()) + "\r\n\r\n" + Page);
          })
    {
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    TRecorder Requests;

private:
    TTestServer FServer;
};

// Serves each path its own page (others: 404) and keeps every request head.
class TSiteServer {
public:
    explicit TSiteServer(std::map<QByteArray, std::pair<QByteArray, QByteArray>> Pages)
        : FServer([this, Pages](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              Heads.Add(Head);
              const QByteArray Path = Head.split(' ').value(1);
              const auto It = Pages.find(Path);
              if (It == Pages.end()) {
                  C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                  return;
              }
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: " + It->second.first + "\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(It->second.second.size()) + "\r\n\r\n" + It->second.second);
          })
    {
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    // How many requests asked for Path.
    int Count(const QByteArray& Path) const
    {
        int N = 0;
        for (const QByteArray& H : Heads.Items())
            N += H.split(' ').value(1) == Path;
        return N;
    }
    QByteArray HeadOf(const QByteArray& Path) const
    {
        for (const QByteArray& H : Heads.Items())
            if (H.split(' ').value(1) == Path)
                return H;
        return QByteArray();
    }
    mutable TRecorder Heads;

private:
    TTestServer FServer;
};

const QByteArray Html = "text/html; charset=utf-8";
// A 1 x 1 GIF.
const QByteArray Gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

// Loads URL into B and waits for that document to complete (with the pictures and scripts it
// asked for: their requests have reached the server by then).
bool LoadAndWait(TEmbeddedWB& B, const QString& URL)
{
    bool Complete = false;
    B.NavigateTo(URL);
    const QUrl Wanted = B.NavigatedURL();
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl& Done, bool) { Complete = Complete || Done == Wanted; };
    const bool Ok = WaitUntil([&] { return Complete; });
    B.OnDocumentComplete = nullptr;
    return Ok;
}

// Navigates to URL and waits until its load has ended, failed or not; Ok tells which.
bool NavigateAndWaitForLoadOf(TEmbeddedWB& B, const QUrl& URL, bool& Ok)
{
    bool Ended = false;
    QStringList Seen;  // every load change while waiting, for the message when none matches
    // Listening before the navigation starts, so an end that comes quickly is not missed.
    const QMetaObject::Connection C =
        QObject::connect(B.page(), &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo& Info) {
            Seen.append(QStringLiteral("%1 %2 %3").arg(Info.url().toString()).arg(int(Info.status())).arg(Info.errorCode()));
            if (Info.url() != URL || Info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                return;
            Ended = true;
            Ok = Info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        });
    B.NavigateTo(URL.toString());
    const bool Done = WaitUntil([&] { return Ended; });
    QObject::disconnect(C);
    if (!Done)
        ADD_FAILURE() << "no end of " << URL.toString().toStdString() << "; seen: " << Seen.join(u" | ").toStdString()
                      << "; the page is at " << B.url().toString().toStdString();
    return Done;
}

// The page sends a request for Path from its current document and the server counts it: a
// request the page would have sent before it has arrived by then. Checks that something was
// not asked for wait for this first.
template <class F>
bool Sentinel(TEmbeddedWB& B, const char* Path, F&& Arrived)
{
    B.page()->runJavaScript(QStringLiteral("fetch('%1'); 1").arg(QLatin1String(Path)), QWebEngineScript::ApplicationWorld);
    return WaitUntil(Arrived);
}

}  // namespace

TEST(EmbeddedWBTest, SecuritiesTextShowsOneLetterPerSetBit)
{
    const std::pair<uint32_t, const char*> Cases[] = {
        {0, "-------"}, {0x7F, "SJXDIMV"}, {1, "S------"}, {0x40, "------V"}, {0x14, "--X-I--"}, {0xFF, "SJXDIMV"}};
    for (const auto& [Bits, Text] : Cases)
        EXPECT_EQ(BrowserSecuritiesToText(Bits), QString::fromLatin1(Text)) << Bits;
}

// A served page loads, its title reaches the title event, and a script of the page runs.
TEST(EmbeddedWBTest, PageFromLoopbackOpensAndItsTitleArrives)
{
    TPageServer Server("<html><head><title>Erste Seite</title></head><body>"
                       "<script>document.title = document.title + ' *';</script></body></html>");
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    QStringList Titles;
    bool Complete = false;
    B.OnTitleChange = [&](TEmbeddedWB* Sender, const QString& T) {
        EXPECT_EQ(Sender, &B);
        Titles.append(T);
    };
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl&, bool Ok) { Complete = Ok; };
    B.NavigateTo(Server.URL("/page"));
    EXPECT_EQ(B.NavigatedURL(), QUrl(Server.URL("/page")));
    ASSERT_TRUE(WaitUntil([&] { return Complete && Titles.contains(QStringLiteral("Erste Seite *")); }))
        << Titles.join(u'|').toStdString();
    EXPECT_EQ(B.DocumentTitle(), QStringLiteral("Erste Seite *"));
    EXPECT_EQ(B.LocationURL(), Server.URL("/page"));
}

// With every switch off the page's script does not run (and images are not fetched).
TEST(EmbeddedWBTest, SecuritiesOffRunNoScriptAndLoadNoImages)
{
    TPageServer Server("<html><head><title>Still</title></head><body><img src=\"/image.png\">"
                       "<script>document.title = 'ran';</script></body></html>");
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    B.SetSecurities(0);
    EXPECT_EQ(BrowserSecuritiesToText(B.Securities()), QStringLiteral("-------"));
    bool Complete = false;
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl&, bool) { Complete = true; };
    B.NavigateTo(Server.URL("/still"));
    ASSERT_TRUE(WaitUntil([&] { return Complete; }));
    ASSERT_TRUE(Sentinel(B, "/sentinel", [&] {
        const auto R = Server.Requests.Items();
        return std::any_of(R.begin(), R.end(), [](const QByteArray& L) { return L.contains("/sentinel"); });
    }));
    EXPECT_EQ(B.DocumentTitle(), QStringLiteral("Still"));
    for (const QByteArray& Line : Server.Requests.Items())
        EXPECT_FALSE(Line.contains("image.png")) << Line.constData();
}

// window.close() asks the close query: refused, the page stays; agreed, the owner is told.
// What a handler raises goes to the application's handler, not into the engine.
TEST(EmbeddedWBTest, WindowCloseAsksTheCloseQueryAndExceptionsStayAtTheBoundary)
{
    TPageServer Server("<html><head><title>Closing</title></head><body>c</body></html>");
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    bool Complete = false;
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl&, bool) { Complete = true; };
    B.NavigateTo(Server.URL("/close"));
    ASSERT_TRUE(WaitUntil([&] { return Complete; }));

    int Queries = 0, Closes = 0;
    bool Allow = false;
    B.OnCloseQuery = [&](TEmbeddedWB*, bool& CanClose) {
        ++Queries;
        CanClose = Allow;
    };
    B.OnClose = [&](TEmbeddedWB*) { ++Closes; };
    B.page()->triggerAction(QWebEnginePage::RequestClose);
    ASSERT_TRUE(WaitUntil([&] { return Queries == 1; }));
    EXPECT_EQ(Closes, 0);

    Allow = true;
    B.page()->triggerAction(QWebEnginePage::RequestClose);
    ASSERT_TRUE(WaitUntil([&] { return Closes == 1; }));

    QStringList Caught;
    const TExceptionEvent Old = SetApplicationOnException(
        [&](const std::exception& E) { Caught.append(QString::fromUtf8(E.what())); });
    B.OnCloseQuery = [&](TEmbeddedWB*, bool&) { throw std::runtime_error("'x' not supported."); };
    B.page()->triggerAction(QWebEnginePage::RequestClose);
    const bool Reported = WaitUntil([&] { return !Caught.isEmpty(); });
    SetApplicationOnException(Old);
    ASSERT_TRUE(Reported);
    EXPECT_EQ(Caught.front(), QStringLiteral("'x' not supported."));
    EXPECT_EQ(Closes, 1);
}

using DL = TDownloadControlOption;
using UIO = TUserInterfaceOption;

// An address as the user gave it: only an existing file or folder or a "file:" address is a
// file; a name with a dot (or a host and port) is a web address; a scheme is kept.
TEST(EmbeddedWBTest, AddressesAreFilesOnlyWhenTheyExist)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    QFile(Dir.filePath(QStringLiteral("page.html"))).open(QIODevice::WriteOnly);
    const QString Here = Dir.path();
    const QString File = QUrl::fromLocalFile(Dir.filePath(QStringLiteral("page.html"))).toString();
    const std::pair<QString, QString> Cases[] = {
        {QStringLiteral("example.invalid"), QStringLiteral("http://example.invalid")},
        {QStringLiteral("example.invalid/a/b.html?x=1"), QStringLiteral("http://example.invalid/a/b.html?x=1")},
        {QStringLiteral("127.0.0.1:8080/x"), QStringLiteral("http://127.0.0.1:8080/x")},
        {QStringLiteral("missing.html"), QStringLiteral("http://missing.html")},
        {QStringLiteral("page.html"), File},
        {Dir.filePath(QStringLiteral("page.html")), File},
        {File, File},
        {QStringLiteral("file:///no/such/file.html"), QStringLiteral("file:///no/such/file.html")},
        {QStringLiteral("http://127.0.0.1/x"), QStringLiteral("http://127.0.0.1/x")},
        {QStringLiteral("about:blank"), QStringLiteral("about:blank")},
        {QStringLiteral("ssh://host/x"), QStringLiteral("ssh://host/x")},
    };
    for (const auto& [Address, URL] : Cases)
        EXPECT_EQ(TEmbeddedWB::AddressToURL(Address, Here).toString(), URL) << Address.toStdString();
}

// The values answered for a set are the OR of the members' own constants.
TEST(EmbeddedWBTest, DownloadAndHostFlagValuesAreTheMembersConstants)
{
    const std::pair<TDownloadControlOptions, int32_t> Download[] = {
        {0, 0},
        {DefaultDownloadOptions, 0x70},
        {OptionBit(DL::DLCTL_NO_SCRIPTS) | OptionBit(DL::DLCTL_PRAGMA_NO_CACHE), 0x4080},
        {OptionBit(DL::DLCTL_URL_ENCODING_ENABLE_UTF8), 0x40000},
        {OptionBit(DL::DLCTL_FORCEOFFLINE), 0x10000000},
        {OptionBit(DL::DLCTL_OFFLINE), int32_t(0x80000000)},
        {(1u << DownloadControlOptionCount) - 1, int32_t(0xF007FFF0)},
    };
    for (const auto& [Set, Value] : Download)
        EXPECT_EQ(DownloadControlValueOf(Set), Value) << Set;
    const std::pair<TUserInterfaceOptions, int32_t> Host[] = {
        {0, 0},
        {OptionBit(UIO::DIALOG), 1},
        {OptionBit(UIO::ENABLE_FORMS_AUTOCOMPLETE), 0x4000},
        {OptionBit(UIO::ENABLE_INPLACE_NAVIGATION), 0x10000},
        {OptionBit(UIO::IME_ENABLE_RECONVERSION), 0x20000},
        {(1u << UserInterfaceOptionCount) - 1, 0x37FFF},
    };
    for (const auto& [Set, Value] : Host)
        EXPECT_EQ(HostFlagsValueOf(Set), Value) << Set;
}

// Setting the download switches it already has tells no one; the user-interface switches are
// announced every time. The securities live in the download switches.
TEST(EmbeddedWBTest, SwitchChangesAreAnnouncedByTheirRules)
{
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    EXPECT_EQ(B.DownloadOptions(), DefaultDownloadOptions);
    EXPECT_EQ(B.UserInterfaceOptions(), 0u);
    EXPECT_EQ(B.HostFlagsValue(), 0);
    QSignalSpy Spy(&B, &TEmbeddedWB::AmbientPropertyChange);
    B.SetDownloadOptions(B.DownloadOptions());
    EXPECT_EQ(Spy.count(), 0);
    B.SetDownloadOptions(B.DownloadOptions() | OptionBit(DL::DLCTL_PRAGMA_NO_CACHE));
    ASSERT_EQ(Spy.count(), 1);
    EXPECT_EQ(Spy.at(0).at(0).toInt(), DISPID_AMBIENT_DLCONTROL);
    EXPECT_EQ(B.DownloadControlValue() & 0x4000, 0x4000);
    B.SetUserInterfaceOptions(0);
    B.SetUserInterfaceOptions(0);
    EXPECT_EQ(Spy.count(), 3);
    B.SetUserInterfaceOptions(OptionBit(UIO::SCROLL_NO));
    EXPECT_EQ(B.HostFlagsValue(), 8);
    EXPECT_FALSE(B.page()->settings()->testAttribute(QWebEngineSettings::ShowScrollBars));

    B.SetSecurities(SecurityBit(bsDownloadImage));
    EXPECT_EQ(B.DownloadOptions() & OptionBit(DL::DLCTL_DLIMAGES), OptionBit(DL::DLCTL_DLIMAGES));
    EXPECT_NE(B.DownloadOptions() & OptionBit(DL::DLCTL_NO_SCRIPTS), 0u);
    EXPECT_NE(B.DownloadOptions() & OptionBit(DL::DLCTL_PRAGMA_NO_CACHE), 0u);  // not a security: kept
    EXPECT_FALSE(B.page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
}

// Which requests a set lets out, kind by kind, and the offline switches.
TEST(EmbeddedWBTest, InterceptorBlocksTheKindsTheSwitchesExclude)
{
    using R = QWebEngineUrlRequestInfo;
    const QUrl Web(QStringLiteral("http://127.0.0.1/x")), File(QStringLiteral("file:///tmp/x.html"));
    const uint32_t None = 0, Def = DefaultDownloadOptions;
    struct TCase {
        uint32_t Set;
        R::ResourceType Type;
        QUrl URL;
        bool Allowed;
    } const Cases[] = {
        {Def, R::ResourceTypeImage, Web, true},
        {None, R::ResourceTypeImage, Web, false},
        {None, R::ResourceTypeFavicon, Web, false},
        {Def, R::ResourceTypeFavicon, Web, false},
        {Def, R::ResourceTypeMedia, Web, true},
        {OptionBit(DL::DLCTL_VIDEOS), R::ResourceTypeMedia, Web, true},
        {OptionBit(DL::DLCTL_DLIMAGES), R::ResourceTypeMedia, Web, false},
        {OptionBit(DL::DLCTL_BGSOUNDS), R::ResourceTypeMedia, Web, false},
        {Def, R::ResourceTypeScript, Web, true},
        {Def | OptionBit(DL::DLCTL_NO_SCRIPTS), R::ResourceTypeScript, Web, false},
        {Def | OptionBit(DL::DLCTL_NO_JAVA), R::ResourceTypeObject, Web, true},
        {Def | OptionBit(DL::DLCTL_NO_JAVA) | OptionBit(DL::DLCTL_NO_RUNACTIVEXCTLS), R::ResourceTypeObject, Web, false},
        {Def | OptionBit(DL::DLCTL_NO_DLACTIVEXCTLS), R::ResourceTypeObject, Web, false},
        {Def | OptionBit(DL::DLCTL_NO_FRAMEDOWNLOAD), R::ResourceTypeSubFrame, Web, false},
        {None, R::ResourceTypeMainFrame, Web, true},
        {None, R::ResourceTypeStylesheet, Web, true},
        {Def | OptionBit(DL::DLCTL_OFFLINE), R::ResourceTypeMainFrame, Web, false},
        {Def | OptionBit(DL::DLCTL_FORCEOFFLINE), R::ResourceTypeStylesheet, Web, false},
        {Def | OptionBit(DL::DLCTL_OFFLINE), R::ResourceTypeMainFrame, File, true},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(TEmbeddedWBInterceptor::Allows(C.Set, C.Type, C.URL), C.Allowed) << C.Set << " " << int(C.Type);
    TEmbeddedWB::SetGlobalOffline(true);
    EXPECT_TRUE(TEmbeddedWB::IsGlobalOffline());
    EXPECT_FALSE(TEmbeddedWBInterceptor::Allows(Def, R::ResourceTypeMainFrame, Web));
    EXPECT_TRUE(TEmbeddedWBInterceptor::Allows(Def, R::ResourceTypeMainFrame, File));
    TEmbeddedWB::SetGlobalOffline(false);
    EXPECT_TRUE(TEmbeddedWBInterceptor::Allows(Def, R::ResourceTypeMainFrame, Web));
}

// A real page: no image or script leaves it when they are switched off, no-cache requests say
// so, the offline switch keeps every request home, and a change of the switches reloads the
// page only when UpdateOnChange is set.
TEST(EmbeddedWBTest, PageRequestsFollowTheSwitches)
{
    TSiteServer Server({
        {"/page", {Html, "<html><head><title>P</title><script src=\"/s.js\"></script></head>"
                         "<body><img src=\"/i.gif\"></body></html>"}},
        {"/s.js", {"application/javascript", "document.title='ran';"}},
        {"/i.gif", {"image/gif", Gif}},
    });
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    B.SetDownloadOptions(OptionBit(DL::DLCTL_NO_SCRIPTS) | OptionBit(DL::DLCTL_PRAGMA_NO_CACHE));
    ASSERT_TRUE(LoadAndWait(B, Server.URL("/page")));
    EXPECT_EQ(Server.Count("/page"), 1);
    EXPECT_EQ(Server.Count("/s.js"), 0);
    EXPECT_EQ(Server.Count("/i.gif"), 0);
    EXPECT_TRUE(Server.HeadOf("/page").toLower().contains("pragma: no-cache")) << Server.HeadOf("/page").constData();
    EXPECT_EQ(B.DocumentTitle(), QStringLiteral("P"));

    // Without UpdateOnChange the change waits for the next load. Pictures stay off throughout:
    // switching them on would let the engine fetch the page's waiting picture at once.
    B.SetDownloadOptions(0);
    ASSERT_TRUE(Sentinel(B, "/sentinel", [&] { return Server.Count("/sentinel") == 1; }));
    EXPECT_EQ(Server.Count("/page"), 1);
    // The reload counts once it has ended: its script may run well before that.
    bool Reloaded = false;
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl& Done, bool) {
        Reloaded = Reloaded || Done == QUrl(Server.URL("/page"));
    };
    B.UpdateOnChange = true;
    B.SetSecurities(AllBrowserSecurities & ~SecurityBit(bsDownloadImage));
    ASSERT_TRUE(WaitUntil(
        [&] { return Reloaded && Server.Count("/page") == 2 && B.DocumentTitle() == QLatin1String("ran"); }));
    B.OnDocumentComplete = nullptr;
    EXPECT_EQ(Server.Count("/i.gif"), 0);
    EXPECT_FALSE(Server.HeadOf("/s.js").toLower().contains("no-cache"));

    // Only once the reload has ended: a refused navigation that starts while another load is
    // still running gets no load of its own from the engine, so its end would never come.
    TEmbeddedWB::SetGlobalOffline(true);
    const auto Online = qScopeGuard([] { TEmbeddedWB::SetGlobalOffline(false); });
    bool Ok = true;
    ASSERT_TRUE(NavigateAndWaitForLoadOf(B, QUrl(Server.URL("/page?offline")), Ok));
    EXPECT_FALSE(Ok);
    EXPECT_EQ(Server.Count("/page?offline"), 0);
}

// The document commands: save as writes the page, the source view shows the page's source, the
// find bar finds what the page holds, the properties name the page, the options go to the
// program. Without a document none of them does anything.
TEST(EmbeddedWBTest, DocumentCommands)
{
    TSiteServer Server({{"/doc", {Html, "<html><head><title>Dokument</title></head><body>haystack needle</body></html>"}}});
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    B.resize(640, 480);
    int Options = 0, Asked = 0;
    B.OnShowInternetOptions = [&](TEmbeddedWB*) { ++Options; };
    QTemporaryDir Dir;
    const QString Saved = Dir.filePath(QStringLiteral("saved.html"));
    B.OnSaveAsFileName = [&](TEmbeddedWB*, const QString& Suggested) {
        ++Asked;
        EXPECT_EQ(Suggested, QStringLiteral("doc"));
        return Saved;
    };
    QVariant In, Out;
    for (int Cmd : {EmbeddedWBCommands::IDM_FIND, EmbeddedWBCommands::IDM_INTERNETOPTIONS})
        B.InvokeCommand(true, Cmd, 0, In, Out);
    B.ShowSaveAsDialog();
    B.ShowPageProperties();
    EXPECT_EQ(Options + Asked, 0);
    EXPECT_EQ(B.FindBar(), nullptr);
    EXPECT_EQ(B.PropertiesDialog(), nullptr);

    ASSERT_TRUE(LoadAndWait(B, Server.URL("/doc")));
    B.ShowInternetOptions();
    EXPECT_EQ(Options, 1);

    B.ShowSaveAsDialog();
    EXPECT_EQ(Asked, 1);
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(Saved).size() > 0; }));

    B.ShowFindDialog();
    ASSERT_NE(B.FindBar(), nullptr);
    EXPECT_TRUE(B.FindBar()->isVisibleTo(&B));
    int Found = -1;
    B.FindText(QStringLiteral("needle"), false, [&](bool F) { Found = F; });
    ASSERT_TRUE(WaitUntil([&] { return Found != -1; }));
    EXPECT_EQ(Found, 1);
    Found = -1;
    B.FindText(QStringLiteral("nowhere"), true, [&](bool F) { Found = F; });
    ASSERT_TRUE(WaitUntil([&] { return Found != -1; }));
    EXPECT_EQ(Found, 0);

    B.ShowPageProperties();
    ASSERT_NE(B.PropertiesDialog(), nullptr);
    auto* Title = B.PropertiesDialog()->findChild<QLabel*>(QStringLiteral("labelTitle"));
    ASSERT_NE(Title, nullptr);
    EXPECT_EQ(Title->text(), QStringLiteral("Dokument"));
    B.PropertiesDialog()->close();

    QUrl Source;
    B.OnViewSource = [&](TEmbeddedWB*, const QUrl& URL) { Source = URL; };
    B.ViewSource();
    EXPECT_EQ(Source.toString(), QStringLiteral("view-source:") + Server.URL("/doc"));
    B.OnViewSource = nullptr;
    B.ViewSource();
    ASSERT_TRUE(WaitUntil([&] { return B.url().scheme() == QLatin1String("view-source"); }));
}

// The frames of a complete document are counted and named through the document's script, also
// when the page's own scripts are switched off.
TEST(EmbeddedWBTest, FramesAreCountedAndNamedOnceTheDocumentIsComplete)
{
    TSiteServer Server({
        {"/frames", {Html, "<html><body><iframe src=\"/f1\"></iframe><iframe src=\"/f2\"></iframe></body></html>"}},
        {"/f1", {Html, "<html><body>1</body></html>"}},
        {"/f2", {Html, "<html><body>2</body></html>"}},
    });
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    int Count = -1;
    B.FrameCount([&](int N) { Count = N; });
    EXPECT_EQ(Count, 0);
    B.SetSecurities(0);
    ASSERT_TRUE(LoadAndWait(B, Server.URL("/frames")));
    Count = -1;
    B.FrameCount([&](int N) { Count = N; });
    ASSERT_TRUE(WaitUntil([&] { return Count != -1; }));
    EXPECT_EQ(Count, 2);
    QUrl Second, Missing(QStringLiteral("x:"));
    bool Asked = false;
    B.GetFrame(1, [&](const QUrl& U) { Second = U; });
    B.GetFrame(5, [&](const QUrl& U) {
        Missing = U;
        Asked = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return !Second.isEmpty() && Asked; }));
    EXPECT_EQ(Second.toString(), Server.URL("/f2"));
    EXPECT_TRUE(Missing.isEmpty());
}

// A refresh asks OnRefresh first: a handler that leaves Cancel alone still refreshes, one that
// sets it keeps the page as it is.
TEST(EmbeddedWBTest, RefreshAsksItsHandler)
{
    TSiteServer Server({{"/r", {Html, "<html><head><title>R</title></head><body>r</body></html>"}}});
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    ASSERT_TRUE(LoadAndWait(B, Server.URL("/r")));
    ASSERT_EQ(Server.Count("/r"), 1);
    std::vector<int> Commands;
    bool Cancel = false;
    B.OnRefresh = [&](TEmbeddedWB* Sender, int CmdID, bool& C) {
        EXPECT_EQ(Sender, &B);
        EXPECT_FALSE(C);
        Commands.push_back(CmdID);
        C = Cancel;
    };
    B.reload();
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/r") == 2; }));
    EXPECT_EQ(Commands, std::vector<int>{EmbeddedWBCommands::IDM_REFRESH});
    Cancel = true;
    B.reload();
    ASSERT_TRUE(WaitUntil([&] { return Commands.size() == 2; }));
    ASSERT_TRUE(Sentinel(B, "/sentinel", [&] { return Server.Count("/sentinel") == 1; }));
    EXPECT_EQ(Server.Count("/r"), 2);
}

// The text-size step stays within 0..4 whatever is asked; the page's zoom factor follows it.
TEST(EmbeddedWBTest, TextSizeStepIsClampedToItsRange)
{
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    EXPECT_EQ(B.GetZoom(), 2);
    EXPECT_EQ(B.ZoomRangeLow(), 0);
    EXPECT_EQ(B.ZoomRangeHigh(), 4);
    const std::pair<int, int> Cases[] = {{1000, 4}, {-3, 0}, {3, 3}, {0, 0}, {4, 4}};
    for (const auto& [Asked, Got] : Cases) {
        B.SetZoom(Asked);
        EXPECT_EQ(B.GetZoom(), Got) << Asked;
    }
    B.SetZoom(2);
    EXPECT_DOUBLE_EQ(B.zoomFactor(), 1.0);
    B.SetZoom(4);
    EXPECT_GT(B.zoomFactor(), 1.0);
}
