#include "browser/WebSearch.h"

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
