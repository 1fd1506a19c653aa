// The command table against the lists it was written from (the fixtures: names per category in
// list order with their tag bits, the state keys the rules name) and against the shipped
// shortcut table, which names the built-in shortcut of every editable command.

#include "bookmarks/SearchEngines.h"
#include "browser/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QKeySequence>
#include <QStringList>

#include <map>
#include <set>

namespace {

const QString Fixtures = QStringLiteral(WLX_SOURCE_ROOT "/tests/browser/commands/fixtures/");

// The lines of a fixture without comments, each split at tabs.
std::vector<QStringList> FixtureRows(const QString& Name)
{
    QFile F(Fixtures + Name);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name.toStdString();
    std::vector<QStringList> Rows;
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (!Line.isEmpty() && !Line.startsWith('#'))
            Rows.push_back(QString::fromUtf8(Line).split(u'\t'));
    return Rows;
}

QString TagBits(uint32_t Tag)
{
    const uint32_t Bits = Tag & ~CommandStateKeyMask;
    if (Bits == 0)
        return u"none"_qs;
    if (Bits == CommandTagShortCut)
        return u"shortcut"_qs;
    if (Bits == (CommandTagShortCut | CommandTagGesture))
        return u"both"_qs;
    return u"other"_qs;
}

}  // namespace

// Same names in the same order, each in its category with its tag bits.
TEST(CommandTable, NamesCategoriesAndTagBitsFollowTheLists)
{
    const auto Rows = FixtureRows(u"command-set.tsv"_qs);
    const auto Table = CommandTable();
    ASSERT_EQ(Rows.size(), 206u);
    ASSERT_EQ(Table.size(), Rows.size());
    std::set<QString> Names;
    for (size_t I = 0; I < Rows.size(); ++I) {
        ASSERT_EQ(Rows[I].size(), 3);
        const TCommandDef& D = Table[I];
        const QString Category = Rows[I][0] == u"-"_qs ? QString() : Rows[I][0];
        EXPECT_EQ(D.NameText(), Rows[I][1]) << I;
        EXPECT_EQ(D.CategoryText(), Category) << Rows[I][1].toStdString();
        EXPECT_EQ(TagBits(D.Tag), Rows[I][2]) << Rows[I][1].toStdString();
        EXPECT_TRUE(Names.insert(D.NameText()).second) << "twice: " << Rows[I][1].toStdString();
        EXPECT_EQ(FindCommandDef(D.NameText()), &D);
    }
    EXPECT_EQ(FindCommandDef(u"actionBrowserTabBack"), nullptr);
    EXPECT_EQ(FindCommandDef(u"actionbrowserback"), nullptr);
}

// The category counts and the tag-bit groups as totals, so a fixture that lost a line shows.
TEST(CommandTable, CategoryCountsAndTagGroups)
{
    const std::pair<const char16_t*, int> Counts[] = {
        {u"Browser", 47}, {u"Browser (Cookie)", 8}, {u"Browser (CreateNew)", 5}, {u"Browser (FontSize)", 8},
        {u"Browser (Print)", 3}, {u"Browser (Proxy)", 3}, {u"Browser (Security.Current)", 7},
        {u"Browser (Security.Default)", 7}, {u"Browser (Security)", 2}, {u"Browser (StyleSheet)", 2},
        {u"Browser (TabAction)", 9}, {u"Browser (Update)", 9}, {u"Browser (Zoom)", 10}, {u"Edit", 5}, {u"Focus", 4},
        {u"Form", 2}, {u"Group (Browser)", 11}, {u"Group (Main)", 8}, {u"Help", 2}, {u"History", 1},
        {u"QuickOption", 5}, {u"Script", 3}, {u"Scroll", 4}, {u"Setup", 6}, {u"TabControl", 3}, {u"Theme", 4},
        {u"Toolbar", 3}, {u"Visibility", 7}, {u"Visual", 9}, {u"", 9},
    };
    std::map<QString, int> Seen;
    std::map<QString, int> Bits;
    for (const TCommandDef& D : CommandTable()) {
        ++Seen[D.CategoryText()];
        ++Bits[TagBits(D.Tag)];
    }
    EXPECT_EQ(Seen.size(), std::size(Counts));
    for (const auto& [Category, Count] : Counts)
        EXPECT_EQ(Seen[QString::fromUtf16(Category)], Count) << QString::fromUtf16(Category).toStdString();
    EXPECT_EQ(Bits[u"none"_qs], 59);
    EXPECT_EQ(Bits[u"shortcut"_qs], 10);
    EXPECT_EQ(Bits[u"both"_qs], 137);
    EXPECT_EQ(Bits.count(u"other"_qs), 0u);
}

// Every state key the rules name is the low part of that command's tag.
TEST(CommandTable, StateKeysAreThoseTheRulesName)
{
    const auto Rows = FixtureRows(u"state-keys.tsv"_qs);
    EXPECT_GT(Rows.size(), 150u);
    for (const QStringList& R : Rows) {
        ASSERT_EQ(R.size(), 2);
        const TCommandDef* D = FindCommandDef(R[1]);
        ASSERT_NE(D, nullptr) << R[1].toStdString();
        EXPECT_EQ(D->StateKey(), R[0].toInt()) << R[1].toStdString();
    }
}

// The editable commands' built-in shortcuts are those the shipped shortcut table gives them (the
// table names every command with a tag bit, and only those); the others' are kept here.
TEST(CommandTable, BuiltInShortcutsAgreeWithTheShippedTable)
{
    QFile F(QStringLiteral(WLX_SOURCE_ROOT "/default/DefaultShortCut.ini$"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Bytes = F.readAll().mid(2);
    const QString Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    std::map<QString, std::pair<QString, QString>> Shipped;  // name: caption, shortcut
    for (const QString& Line : Text.split(u"\r\n"_qs)) {
        const QStringList Fields = Line.split(u'|');
        if (Fields.size() == 4 && Fields[1].trimmed().startsWith(u"action"_qs))
            Shipped[Fields[1].trimmed()] = {Fields[0].trimmed(), Fields[2].trimmed()};
    }
    int Editable = 0;
    for (const TCommandDef& D : CommandTable()) {
        const QKeySequence Key = QKeySequence::fromString(QString::fromLatin1(D.ShortCut), QKeySequence::PortableText);
        EXPECT_EQ(Key.isEmpty(), *D.ShortCut == 0) << D.NameText().toStdString() << " " << D.ShortCut;
        const auto It = Shipped.find(D.NameText());
        if (!(D.Tag & (CommandTagShortCut | CommandTagGesture))) {
            EXPECT_EQ(It, Shipped.end()) << D.NameText().toStdString();
            continue;
        }
        ++Editable;
        ASSERT_NE(It, Shipped.end()) << D.NameText().toStdString();
        EXPECT_EQ(D.CaptionText(), It->second.first) << D.NameText().toStdString();
        EXPECT_EQ(ShortCutToText(Key), It->second.second) << D.NameText().toStdString();
    }
    EXPECT_EQ(Editable, 147);
    // The shortcuts of fixed commands, which no file replaces.
    const std::pair<const char16_t*, const char*> Fixed[] = {
        {u"actionMaximize", "F11"}, {u"actionToTaskTray", "F9"}, {u"actionVisualMaximizeBrowser", "Ctrl+PgUp"},
        {u"actionExit", ""}, {u"actionBrowserPrintPreview", ""},
    };
    for (const auto& [Name, Key] : Fixed)
        EXPECT_STREQ(FindCommandDef(Name)->ShortCut, Key) << QString::fromUtf16(Name).toStdString();
}

// The numbers shared handlers read, the start states that differ from the defaults, and images.
TEST(CommandTable, ParamsStartStatesAndImages)
{
    struct TCase {
        const char16_t* Name;
        int Param;
        bool Enabled;
        bool Visible;
        int Image;
    };
    const TCase Cases[] = {
        {u"actionBrowserZoom50Percent", 50, true, true, -1},   {u"actionBrowserZoom100Percent", 100, true, true, -1},
        {u"actionBrowserZoom200Percent", 200, true, true, -1}, {u"actionBrowserZoomIn", 10, true, true, -1},
        {u"actionBrowserZoomOut", -10, true, true, -1},        {u"actionBrowserZoomCustom", 0, true, true, -1},
        {u"actionBrowserUpdateAutoNone", 0, true, true, -1},   {u"actionBrowserUpdateAuto15Second", 15, true, true, -1},
        {u"actionBrowserUpdateAuto1Minute", 60, true, true, -1}, {u"actionBrowserUpdateAuto5Minute", 300, true, true, -1},
        {u"actionBrowserFontSizeMinimize", 0, true, true, -1}, {u"actionBrowserFontSizeNormal", 2, true, true, -1},
        {u"actionBrowserFontSizeMaximize", 4, true, true, -1}, {u"actionBrowserFontSize", 0, true, true, 11},
        {u"actionBrowserBack", 0, false, true, 0},             {u"actionBrowserForward", 0, false, true, 1},
        {u"actionVisualToggleVerticalStyle", 0, true, false, -1}, {u"actionSecurityDefaultVideo", 0, true, true, 21},
        {u"actionEditUndo", 0, true, true, 46},   {u"actionVisibilityToggleSideBar", 0, true, true, 35},
    };
    for (const TCase& C : Cases) {
        const TCommandDef* D = FindCommandDef(C.Name);
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->Param, C.Param) << QString::fromUtf16(C.Name).toStdString();
        EXPECT_EQ(D->StartEnabled, C.Enabled) << QString::fromUtf16(C.Name).toStdString();
        EXPECT_EQ(D->StartVisible, C.Visible) << QString::fromUtf16(C.Name).toStdString();
        EXPECT_EQ(D->ImageIndex, C.Image) << QString::fromUtf16(C.Name).toStdString();
    }
    int Disabled = 0, Hidden = 0;
    for (const TCommandDef& D : CommandTable()) {
        Disabled += !D.StartEnabled;
        Hidden += !D.StartVisible;
    }
    EXPECT_EQ(Disabled, 2);
    EXPECT_EQ(Hidden, 1);
    // The fixed zooms' hints name their own percentage.
    EXPECT_EQ(FindCommandDef(u"actionBrowserZoom150Percent")->HintText(), u"表示中のページの倍率を 150% に変更します"_qs);
}
