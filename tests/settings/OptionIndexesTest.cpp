// The named option indexes against the golden index table of the fixtures (written by hand from
// the stored files, not from the code): every name stands for the index that serves its key, and
// every served index has its name.
#include "settings/OptionIndexes.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct TNamedList {
    const char16_t* Section;
    char16_t Kind;  // B, I or S as in the fixture
    std::vector<std::pair<int, const char16_t*>> Names;
};

// Handed to the list macros, which apply it to each of their entries. The empty u literal joins
// with the stringised key and makes the whole a char16_t literal: an entry of 3 and Foo becomes
// the pair {3, u"Foo"} with a comma after it.
#define WLX_NAMED(Index, Key) {Index, u"" #Key},

// A new list macro needs a row here too; without one its indexes are reported as served but not
// named.
const std::vector<TNamedList>& NamedLists()
{
    static const std::vector<TNamedList> Lists = {
        {u"AddressBar", u'B', {WLX_OPTIONS_ADDRESSBAR_BOOLEANS(WLX_NAMED)}},
        {u"AddressBar", u'I', {WLX_OPTIONS_ADDRESSBAR_INTEGERS(WLX_NAMED)}},
        {u"AddressBar", u'S', {WLX_OPTIONS_ADDRESSBAR_STRINGS(WLX_NAMED)}},
        {u"LinkBar", u'B', {WLX_OPTIONS_LINKBAR_BOOLEANS(WLX_NAMED)}},
        {u"SearchBar", u'B', {WLX_OPTIONS_SEARCHBAR_BOOLEANS(WLX_NAMED)}},
        {u"SearchBar", u'I', {WLX_OPTIONS_SEARCHBAR_INTEGERS(WLX_NAMED)}},
        {u"Confirms", u'B', {WLX_OPTIONS_CONFIRM_BOOLEANS(WLX_NAMED)}},
        {u"SideBar", u'B', {WLX_OPTIONS_SIDEBAR_BOOLEANS(WLX_NAMED)}},
        {u"Startup", u'B', {WLX_OPTIONS_STARTUP_BOOLEANS(WLX_NAMED)}},
        {u"Finally", u'B', {WLX_OPTIONS_FINALLY_BOOLEANS(WLX_NAMED)}},
        {u"Browser.Tab", u'B', {WLX_OPTIONS_BROWSERTAB_BOOLEANS(WLX_NAMED)}},
        {u"Browser.Tab", u'I', {WLX_OPTIONS_BROWSERTAB_INTEGERS(WLX_NAMED)}},
        {u"Browser.Mouse", u'B', {WLX_OPTIONS_BROWSERMOUSE_BOOLEANS(WLX_NAMED)}},
        {u"Browser.Mouse", u'I', {WLX_OPTIONS_BROWSERMOUSE_INTEGERS(WLX_NAMED)}},
        {u"Browser.Security", u'B', {WLX_OPTIONS_BROWSERSECURITY_BOOLEANS(WLX_NAMED)}},
        {u"Browser", u'B', {WLX_OPTIONS_BROWSER_BOOLEANS(WLX_NAMED)}},
        {u"Browser", u'I', {WLX_OPTIONS_BROWSER_INTEGERS(WLX_NAMED)}},
        {u"Browser", u'S', {WLX_OPTIONS_BROWSER_STRINGS(WLX_NAMED)}},
        {u"Bookmark", u'B', {WLX_OPTIONS_BOOKMARK_BOOLEANS(WLX_NAMED)}},
        {u"Bookmark", u'S', {WLX_OPTIONS_BOOKMARK_STRINGS(WLX_NAMED)}},
        {u"General", u'B', {WLX_OPTIONS_GENERAL_BOOLEANS(WLX_NAMED)}},
        {u"General", u'I', {WLX_OPTIONS_GENERAL_INTEGERS(WLX_NAMED)}},
        {u"General", u'S', {WLX_OPTIONS_GENERAL_STRINGS(WLX_NAMED)}},
    };
    return Lists;
}

}  // namespace

TEST(OptionIndexes, NamesMatchTheGoldenIndexTable)
{
    // WLX_FIXTURES has to be a string literal, since it is joined with the file name at compile
    // time.
    QFile F(QStringLiteral(WLX_FIXTURES "/options-indexes.txt"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    QSet<QString> Served;
    // Lines whose last column is a lone dash stay out of the set, so no name is demanded for those
    // indexes.
    for (const QString& L : QString::fromUtf8(F.readAll()).split(u'\n', Qt::SkipEmptyParts))
        if (!L.endsWith(QLatin1String(" -")))
            Served.insert(L);
    QSet<QString> Named;
    for (const TNamedList& List : NamedLists())
        for (const auto& [Index, Key] : List.Names) {
            // Rebuilds the fixture's line from the name: section, kind, index and key with single
            // blanks between, such as "Browser B 3 Foo". The comparison is exact, letter case
            // included.
            const QString Line = QStringList{QString::fromUtf16(List.Section), QString(QChar(List.Kind)),
                                             QString::number(Index), QString::fromUtf16(Key)}
                                     .join(u' ');
            EXPECT_TRUE(Served.contains(Line)) << "named but not served so: " << Line.toStdString();
            Named.insert(Line);
        }
    // The opposite direction finds served indexes that no macro names. EXPECT instead of ASSERT
    // lets one run list every mismatch.
    for (const QString& Line : Served)
        EXPECT_TRUE(Named.contains(Line)) << "served but not named: " << Line.toStdString();
}

