#include "browser/pages/PatternList.h"

#include "platform/WideStrings.h"

#include <gtest/gtest.h>

// Patterns match anywhere in the text; a pattern that does not compile is skipped (the others
// still match), an empty line matches nothing, and a changed list is compiled again.
TEST(PatternListTest, BadPatternsAreSkippedAndTheRestMatch)
{
    TWideStringList Source;
    Source.AddStrings(QStringList{QStringLiteral("(unclosed"), QString(), QStringLiteral("ads\\d+\\.")});
    TPatternList L;
    EXPECT_TRUE(L.Matches(Source, QStringLiteral("http://x/ads12.png")));
    EXPECT_FALSE(L.Matches(Source, QStringLiteral("http://x/page")));
    EXPECT_EQ(L.InvalidCount(), 1);
    Source.Add(QStringLiteral("^http://x/page$"));
    EXPECT_TRUE(L.Matches(Source, QStringLiteral("http://x/page")));
    EXPECT_EQ(L.InvalidCount(), 1);
    Source.Clear();
    EXPECT_FALSE(L.Matches(Source, QStringLiteral("http://x/ads12.png")));
    EXPECT_EQ(L.InvalidCount(), 0);
}
