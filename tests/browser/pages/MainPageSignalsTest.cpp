#include "bookmarks/BookmarkTrees.h"
#include "settings/BrowserSecurities.h"
#include "support/MainWindowFixture.h"

#include <utility>
#include <vector>

namespace {

class MainPageSignalsTest : public MainWindowFixture {};

// A 1x1 PNG as the page's favicon.
const char* const IconPage =
    "<html><head><title>Signal page</title><link rel=\"icon\" href=\"data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==\">"
    "</head><body>signals</body></html>";

}  // namespace

// One load of a page opened with bookmark settings tells every listener what it changed, each
// with the page: its securities (as made, then the bookmark's), its title, its progress up to
// 100, the address of the shown page and its favicon. The window's own listeners follow the
// title: the caption and the page's site node take it.
TEST_F(MainPageSignalsTest, APageLoadTellsSecuritiesTitleProgressAddressAndIcon)
{
    TPageServer Server;
    Server.Page("/signals", IconPage);
    // The records outlive the window, whose pages still tell them as they close.
    std::vector<std::pair<TEmbeddedWB*, uint32_t>> Securities;
    std::vector<std::pair<TEmbeddedWB*, QString>> Titles;
    std::vector<std::pair<TEmbeddedWB*, int>> Progress;
    QStringList Addresses;
    std::vector<TEmbeddedWB*> Icons;
    auto Main = NewWindow();
    TMainPages& Pages = Main->Pages();
    QObject::connect(&Pages, &TMainPages::SecuritiesChanged, &Pages,
                     [&](TEmbeddedWB* B) { Securities.emplace_back(B, B->Securities()); });
    QObject::connect(&Pages, &TMainPages::TitleChanged, &Pages,
                     [&](TEmbeddedWB* B, const QString& Text) { Titles.emplace_back(B, Text); });
    QObject::connect(&Pages, &TMainPages::LoadProgress, &Pages, [&](TEmbeddedWB* B, int P) { Progress.emplace_back(B, P); });
    QObject::connect(&Pages, &TMainPages::AddressChanged, &Pages, [&](const QString& A) { Addresses.append(A); });
    QObject::connect(&Pages, &TMainPages::IconChanged, &Pages, [&](TEmbeddedWB* B, const QIcon& Icon) {
        if (!Icon.isNull())
            Icons.push_back(B);
    });

    TBookmarkItemData Data;
    Data.UseOptions = true;
    Data.Securities = SecurityBit(bsScript) | SecurityBit(bsDownloadImage);
    const QString URL = Server.URL("/signals");
    TEmbeddedWB* B = Pages.OpenURL(URL, &Data, true);
    ASSERT_TRUE(B);
    ASSERT_EQ(Securities.size(), 2u);
    EXPECT_EQ(Securities[0].first, B);
    EXPECT_EQ(Securities[1], std::make_pair(B, uint32_t(Data.Securities)));

    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("Signal page")));
    ASSERT_TRUE(WaitUntil([&] { return Pages.AddressText() == URL && !Icons.empty(); }));
    ASSERT_FALSE(Titles.empty());
    EXPECT_EQ(Titles.back(), std::make_pair(B, QStringLiteral("Signal page")));
    ASSERT_FALSE(Progress.empty());
    EXPECT_EQ(Progress.back(), std::make_pair(B, 100));
    EXPECT_EQ(Addresses.back(), URL);
    // A change is told once: the same address again is no change.
    EXPECT_EQ(Addresses.count(URL), 1);
    EXPECT_EQ(Icons.front(), B);

    EXPECT_TRUE(WaitUntil([&] { return Main->windowTitle() == QStringLiteral("Wendlarix - [Signal page]"); }))
        << Main->windowTitle().toStdString();
    ASSERT_TRUE(Main->Groups().SiteNodeOfBrowser(B));
    EXPECT_EQ(Main->Groups().SiteNodeOfBrowser(B)->Title, QStringLiteral("Signal page"));
}
