// The options every new page of the real window takes: the host's interface switches, no-cache
// requests and the reload when its security switches change.
#include "browser/pages/BrowserStates.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

namespace {

class PageOptionsTest : public MainWindowFixture {};

// Serves a titled page for every path and keeps each request head.
class THeadServer {
public:
    THeadServer()
        : FServer([this](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              Heads.Add(Head);
              const QByteArray Path = Head.split(' ').value(1);
              const QByteArray Body = "<html><head><title>" + Path + "</title></head><body></body></html>";
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
          })
    {
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    // The heads of the requests for Path, in order.
    std::vector<QByteArray> For(const QByteArray& Path)
    {
        std::vector<QByteArray> R;
        for (const QByteArray& H : Heads.Items())
            if (H.startsWith(QByteArray("GET " + Path + " ")))
                R.push_back(H);
        return R;
    }
    TRecorder Heads;

private:
    TTestServer FServer;
};

constexpr int BrowserUseFlatScrollBar = 4;
constexpr int SecurityUpdateOnChange = 0;

}  // namespace

TEST_F(PageOptionsTest, NewPagesTakeInterfaceCacheAndReloadOptions)
{
    using UI = TUserInterfaceOption;
    const TUserInterfaceOptions Always =
        OptionBit(UI::NO3DBORDER) | OptionBit(UI::ENABLE_FORMS_AUTOCOMPLETE) | OptionBit(UI::ENABLE_INPLACE_NAVIGATION);
    const struct {
        bool FlatScrollBar, PragmaNoCache, UpdateOnChange;
    } Cases[] = {
        {false, false, false},
        {true, true, true},
        {false, true, false},
        {true, false, true},
    };
    int Serial = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.FlatScrollBar << C.PragmaNoCache << C.UpdateOnChange);
        THeadServer Server;
        auto Main = NewWindow();
        TBrowserOptions* BO = Main->MainOptions()->Browser.get();
        BO->SetBoolean(BrowserUseFlatScrollBar, C.FlatScrollBar);
        BO->Security->SetBoolean(OptionIndex::SecurityPragmaNoCache, C.PragmaNoCache);
        BO->Security->SetBoolean(SecurityUpdateOnChange, C.UpdateOnChange);
        const QByteArray Path = "/page" + QByteArray::number(++Serial);
        TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL(Path.constData()));
        ASSERT_TRUE(B);
        ASSERT_TRUE(Loaded(*Main, B, QString::fromLatin1(Path)));

        EXPECT_EQ(B->UserInterfaceOptions(), Always | (C.FlatScrollBar ? OptionBit(UI::FLAT_SCROLLBAR) : 0u));
        const std::vector<QByteArray> Heads = Server.For(Path);
        ASSERT_EQ(Heads.size(), 1u);
        EXPECT_EQ(Heads[0].contains("\r\nPragma: no-cache\r\n"), C.PragmaNoCache);
        EXPECT_EQ(Heads[0].contains("\r\nCache-Control: no-cache\r\n"), C.PragmaNoCache);

        // A change of the page's security switches reloads it only with UpdateOnChange; the
        // load of a later page shows that no reload is still on its way.
        B->SetSecurities(B->Securities() ^ SecurityBit(bsDownloadImage));
        if (C.UpdateOnChange) {
            EXPECT_TRUE(WaitUntil([&] { return Server.For(Path).size() == 2; }));
        }
        TEmbeddedWB* Later = Main->Pages().NewBrowser(Server.URL("/later"));
        ASSERT_TRUE(Later);
        ASSERT_TRUE(Loaded(*Main, Later, QStringLiteral("/later")));
        ASSERT_TRUE(WaitUntil([&] { return !B->page()->isLoading(); }));
        EXPECT_EQ(Server.For(Path).size(), C.UpdateOnChange ? 2u : 1u);
    }
}
