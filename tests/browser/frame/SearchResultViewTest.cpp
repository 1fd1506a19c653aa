/*
 * Checks the match count text appended to a search result, from zero up to seven digits.
 */
#include "browser/frame/SearchResultView.h"

#include <gtest/gtest.h>

// Groups of three with "," whatever the locale.
TEST(SearchResultView, MatchCountText)
{
    // 999 and 1000 sit on either side of the first comma; 1234567 needs two.
    const std::pair<int, const char*> Cases[] = {
        {0, " (0 matches)"},         {7, " (7 matches)"},          {999, " (999 matches)"},
        {1000, " (1,000 matches)"},  {1234, " (1,234 matches)"},   {1234567, " (1,234,567 matches)"},
    };
    for (const auto& [Count, Want] : Cases)
        EXPECT_EQ(TSearchResultView::MatchCountText(Count), QString::fromUtf8(Want)) << Count;
}
