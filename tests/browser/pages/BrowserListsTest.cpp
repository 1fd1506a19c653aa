#include "browser/pages/BrowserLists.h"

#include <gtest/gtest.h>

namespace {

// Pages stand for themselves in the lists: only their addresses matter.
TEmbeddedWB* Page(int N)
{
    return reinterpret_cast<TEmbeddedWB*>(uintptr_t(0x1000 * N));
}

}  // namespace

// The activation order puts the shown page first; the previous page is the second, none with
// fewer than two.
TEST(BrowserListsTest, ActivationOrderKeepsTheMostRecentFirst)
{
    TActiveOrderList L;
    EXPECT_EQ(L.PreviousBrowser(), nullptr);
    for (int N : {1, 2, 3})
        L.Add(Page(N));
    L.MoveToFront(Page(3));
    L.MoveToFront(Page(2));
    EXPECT_EQ(L.List(), (std::vector<TEmbeddedWB*>{Page(2), Page(3), Page(1)}));
    EXPECT_EQ(L.PreviousBrowser(), Page(3));
    EXPECT_TRUE(L.Remove(Page(2)));
    EXPECT_FALSE(L.Remove(Page(2)));
    EXPECT_EQ(L.PreviousBrowser(), Page(1));
    L.Remove(Page(1));
    EXPECT_EQ(L.PreviousBrowser(), nullptr);
}

// The layer set starts with "Layer 0" as the current layer; selecting an index outside the set
// changes nothing; a page leaves every layer at once.
TEST(BrowserListsTest, LayersStartWithLayerZero)
{
    TBrowserLayerManager M;
    ASSERT_EQ(M.LayerCount(), 1);
    EXPECT_EQ(M.LayerName(0), QStringLiteral("Layer 0"));
    EXPECT_EQ(M.CurrentLayer(), M.GetLayer(0));
    EXPECT_EQ(M.CurrentLayer()->SavedIndex, 0);
    TBrowserList* Second = M.AddLayer(QStringLiteral("Layer 1"));
    EXPECT_EQ(M.GetLayer(1), Second);
    EXPECT_EQ(M.CurrentIndex(), 0);
    EXPECT_EQ(M.SelectLayer(1), Second);
    EXPECT_EQ(M.SelectLayer(5), nullptr);
    EXPECT_EQ(M.SelectLayer(-1), nullptr);
    EXPECT_EQ(M.CurrentLayer(), Second);
    M.GetLayer(0)->Add(Page(1));
    Second->Add(Page(1));
    Second->Add(Page(2));
    M.RemoveBrowser(Page(1));
    EXPECT_EQ(M.GetLayer(0)->Count(), 0);
    EXPECT_EQ(Second->List(), std::vector<TEmbeddedWB*>{Page(2)});
}
