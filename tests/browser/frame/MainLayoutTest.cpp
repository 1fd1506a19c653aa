/*
 * Checks that the window layout survives a trip through the options tree: keys are written to its
 * "Main" section, restored into a window's side bar and panels, saved back and compared as
 * strings. ReadMain and WriteMain are the two ends of that trip, and both work on the same tree
 * that RestoreLayout and SaveLayout are given through the options. The first test saves without
 * restoring anything, the second runs a table of layouts through two windows each, and the third
 * covers settings held in other option groups. Expected values are therefore the stored text, such
 * as "True" or "280", while the live state is read from the widgets.
 */
#include "browser/frame/MainLayout.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainPanels.h"
#include "browser/frame/SideBar.h"
#include "Common/IniTrees.h"
#include "controls/altSplitter.h"
#include "settings/WendlarixOptions.h"
#include "bookmarks/SearchEngines.h"
#include "browser/pages/MainPages.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include <QToolButton>
#include "support/MainWindowFixture.h"

#include <map>

namespace {

using TKeys = std::map<QString, QString>;

// ReadMain returns just these keys, so a key added to the layout is compared only once it is
// listed here and given a value in the round-trip table.
const QStringList SMainKeys = {
    "MainMenu.Visible",        "pagesSideBar.LastActiveTab", "pagesControls.ActivePageIndex", "tabsSideBar.Visible",
    "Splitter1.Tag",           "Splitter2.Tag",              "panelControls.Tag",             "panelHeadline.Tag",
    "panelSideBar.Visible",    "panelMain.Visible",          "panelHeadline.Visible",         "panelControls.Visible",
    "VerticalStyle",           "Splitter1.Minimized",        "Splitter1.RestorePos",          "Splitter2.Minimized",
    "Splitter2.RestorePos",    "Splitter1.AlignRight"};

// Gives an empty map when the section does not exist. Otherwise the map has an entry for every
// name in SMainKeys, so two results can be compared whole.
TKeys ReadMain(TWendlarixOptions* Options)
{
    TKeys R;
    TIniTree* T = Options->Tree();
    if (!T->SelectSection("Main"))
        return R;
    for (const QString& K : SMainKeys)
        R[K] = T->ReadString(K, "<none>");
    return R;
}

// Writes only the keys it is given; others already in the section are not touched here. The
// section has to be opened first because WriteString takes no section name.
void WriteMain(TWendlarixOptions* Options, const TKeys& Keys)
{
    TIniTree* T = Options->Tree();
    T->OpenSection("Main");
    for (const auto& [K, V] : Keys)
        T->WriteString(K, V);
}

class MainLayoutTest : public MainWindowFixture {};

}  // namespace

// Without a stored layout the side bar is 280 pixels wide and shown, its tab strip hidden, and
// a save writes those defaults.
TEST_F(MainLayoutTest, DefaultsWithoutStoredLayout)
{
    auto Main = NewWindow();
    TSideBar& S = Main->Frame().SideBar();
    EXPECT_TRUE(S.SideBarVisible());
    EXPECT_FALSE(S.Maximized());
    EXPECT_FALSE(S.SideTabVisible());
    EXPECT_EQ(S.SideBarWidth(), 280);
    Main->Frame().Layout().SaveLayout(Main->MainOptions());
    // Had the save created no section, the map would be empty and the at() calls below would
    // throw, which fails the test.
    const TKeys K = ReadMain(Main->MainOptions());
    EXPECT_EQ(K.at("Splitter1.Tag"), "280");
    EXPECT_EQ(K.at("panelSideBar.Visible"), "True");
    EXPECT_EQ(K.at("tabsSideBar.Visible"), "False");
    EXPECT_EQ(K.at("Splitter1.RestorePos"), "260");
}

// What a save wrote, a restore in the next window gives back key for key: docked, hidden and
// filling the client area, on either side, with every kept key of the panels this window does
// not show changed from its default.
TEST_F(MainLayoutTest, RestoreAfterSaveGivesBackEveryKey)
{
    // Common's 9 keys, a Panels entry's 3 and a case's 6 make up the 18 names of SMainKeys. A name
    // left out of all three would come back from ReadMain and make the map comparison fail.
    const TKeys Common = {
        {"MainMenu.Visible", "False"},     {"pagesControls.ActivePageIndex", "2"}, {"Splitter2.Tag", "333"},
        {"panelControls.Tag", "7"},        {"panelHeadline.Tag", "8"},             {"Splitter2.Minimized", "True"},
        {"Splitter2.RestorePos", "123"},   {"Splitter1.Minimized", "False"},      {"Splitter1.RestorePos", "222"},
    };
    // The main area: browser maximized side by side, headline maximized, both stacked.
    const TKeys Panels[] = {
        {{"panelHeadline.Visible", "False"}, {"panelControls.Visible", "True"}, {"VerticalStyle", "True"}},
        {{"panelHeadline.Visible", "True"}, {"panelControls.Visible", "False"}, {"VerticalStyle", "False"}},
        {{"panelHeadline.Visible", "True"}, {"panelControls.Visible", "True"}, {"VerticalStyle", "False"}},
    };
    struct TCase {
        const char* Name;
        TKeys Keys;
    };
    // Hidden is stored as panelSideBar off, filling the client area as panelMain off, and docked
    // as both on. Each case has its own width, so a width left over from another case would show.
    const TCase Cases[] = {
        {"docked left", {{"panelSideBar.Visible", "True"}, {"panelMain.Visible", "True"}, {"Splitter1.Tag", "301"},
                         {"tabsSideBar.Visible", "True"}, {"pagesSideBar.LastActiveTab", "pageSearchResult"},
                         {"Splitter1.AlignRight", "False"}}},
        {"hidden", {{"panelSideBar.Visible", "False"}, {"panelMain.Visible", "True"}, {"Splitter1.Tag", "190"},
                    {"tabsSideBar.Visible", "True"}, {"pagesSideBar.LastActiveTab", ""}, {"Splitter1.AlignRight", "False"}}},
        {"maximized", {{"panelSideBar.Visible", "True"}, {"panelMain.Visible", "False"}, {"Splitter1.Tag", "250"},
                       {"tabsSideBar.Visible", "False"}, {"pagesSideBar.LastActiveTab", "pageSearchResult"},
                       {"Splitter1.AlignRight", "False"}}},
        {"docked right", {{"panelSideBar.Visible", "True"}, {"panelMain.Visible", "True"}, {"Splitter1.Tag", "275"},
                          {"tabsSideBar.Visible", "False"}, {"pagesSideBar.LastActiveTab", ""},
                          {"Splitter1.AlignRight", "True"}}},
        {"hidden right", {{"panelSideBar.Visible", "False"}, {"panelMain.Visible", "True"}, {"Splitter1.Tag", "400"},
                          {"tabsSideBar.Visible", "True"}, {"pagesSideBar.LastActiveTab", ""},
                          {"Splitter1.AlignRight", "True"}}},
        {"maximized right", {{"panelSideBar.Visible", "True"}, {"panelMain.Visible", "False"}, {"Splitter1.Tag", "260"},
                             {"tabsSideBar.Visible", "True"}, {"pagesSideBar.LastActiveTab", ""},
                             {"Splitter1.AlignRight", "True"}}},
        {"minimized", {{"panelSideBar.Visible", "True"}, {"panelMain.Visible", "True"}, {"Splitter1.Tag", "280"},
                       {"tabsSideBar.Visible", "False"}, {"pagesSideBar.LastActiveTab", ""},
                       {"Splitter1.AlignRight", "False"}, {"Splitter1.Minimized", "True"}}},
    };
    int N = 0;
    for (const TCase& C : Cases) {
        TKeys Want = Common;
        // N walks the cases while the remainder walks the three panel sets: case 0 takes set 0,
        // case 2 set 2, case 3 set 0 again, and the last case, 6, also set 0.
        for (const auto& [K, V] : Panels[N++ % std::size(Panels)])
            Want[K] = V;
        // Case keys go in last so that they win over Common: "minimized" turns the
        // Splitter1.Minimized of "False" into "True".
        for (const auto& [K, V] : C.Keys)
            Want[K] = V;
        auto First = NewWindow();
        WriteMain(First->MainOptions(), Want);
        First->Frame().Layout().RestoreLayout(First->MainOptions());
        First->Frame().Layout().SaveLayout(First->MainOptions());
        EXPECT_EQ(ReadMain(First->MainOptions()), Want) << C.Name;

        // The saved layout, restored into a new window, is saved again the same.
        const TKeys Saved = ReadMain(First->MainOptions());
        // The keys are handed over explicitly by WriteMain, so this step does not depend on the
        // first window having written its options to disk.
        auto Second = NewWindow();
        WriteMain(Second->MainOptions(), Saved);
        Second->Frame().Layout().RestoreLayout(Second->MainOptions());
        TSideBar& S = Second->Frame().SideBar();
        // A minimized bar still counts as visible here: the "minimized" case expects
        // SideBarVisible and Minimized to be true together.
        EXPECT_EQ(S.SideBarVisible(), Want.at("panelSideBar.Visible") == "True") << C.Name;
        EXPECT_EQ(S.Maximized(), Want.at("panelMain.Visible") == "False") << C.Name;
        EXPECT_EQ(S.RightSide(), Want.at("Splitter1.AlignRight") == "True") << C.Name;
        // The width is expected in every state, so a hidden bar must still remember its 190 pixels
        // for when it is shown again.
        EXPECT_EQ(S.SideBarWidth(), Want.at("Splitter1.Tag").toInt()) << C.Name;
        EXPECT_EQ(S.Splitter()->Minimized(), Want.at("Splitter1.Minimized") == "True") << C.Name;
        // isHidden reports the explicit hidden flag, which works although the test never shows the
        // window; isVisible would be false for any child of an unshown window.
        EXPECT_EQ(Second->Frame().Panels().isHidden(), S.Maximized()) << C.Name;
        EXPECT_EQ(Second->Frame().Panels().HeadlineVisible(), Want.at("panelHeadline.Visible") == "True") << C.Name;
        EXPECT_EQ(Second->Frame().Panels().ControlsVisible(), Want.at("panelControls.Visible") == "True") << C.Name;
        EXPECT_EQ(Second->Frame().Panels().VerticalStyle(), Want.at("VerticalStyle") == "True") << C.Name;
        Second->Frame().Layout().SaveLayout(Second->MainOptions());
        EXPECT_EQ(ReadMain(Second->MainOptions()), Want) << C.Name;
    }
}

// The keys of the other groups: the tab strip's width and line mode, the side bar's two toggles
// (auto-hide floats the bar), the current engine by its path (an unknown path: the first engine)
// and written back by the save.
TEST_F(MainLayoutTest, TabStripEngineAndToggles)
{
    namespace I = OptionIndex;
    auto Main = NewWindow();
    TWendlarixOptions* O = Main->MainOptions();
    TSearchEngineTree* Engines = Main->Stores().SearchEngineTree();
    ASSERT_TRUE(Engines);
    // A group first, then two engines: the first engine in flat order is the group's.
    Engines->CurrentClassID = TGroupNode::GroupClassID;
    auto* Group = static_cast<TGroupNode*>(Engines->TCustomTree::AddChild(nullptr));
    Group->Title = QStringLiteral("group");
    Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
    auto* First = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(Group));
    First->Title = QStringLiteral("first");
    auto* Second = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(nullptr));
    Second->Title = QStringLiteral("second");
    QString SecondPath;
    // Taken once the titles are set and the node is in its place, since this text is what the
    // restore must resolve back to the node.
    Engines->GetNodePath(Second, SecondPath);

    O->Browser->Tab->SetInteger(I::BrowserTab::Width, 120);
    O->Browser->Tab->SetBoolean(I::BrowserTab::MultiLine, false);
    O->SideBar->SetBoolean(I::SideBar::AutoHide, true);
    O->Bookmark->SetBoolean(I::Bookmark::SingleClickMode, true);
    O->Browser->SetString(I::Browser::LastSearchEngine, SecondPath);
    Main->Frame().Layout().RestoreLayout(O);
    EXPECT_EQ(Main->Pages().TabStrip()->TabWidth(), 120);
    EXPECT_FALSE(Main->Pages().TabStrip()->MultiLine());
    EXPECT_TRUE(Main->Frame().SideBar().Floating());
    // Both toggles were switched on above, so both caption buttons must come out checked.
    EXPECT_TRUE(Main->Frame().SideBar().CaptionButtons()[1]->isChecked());
    EXPECT_TRUE(Main->Frame().SideBar().CaptionButtons()[0]->isChecked());
    EXPECT_EQ(O->CurrentSearchEngine, Second);

    O->Browser->Tab->SetBoolean(I::BrowserTab::MultiLine, true);
    // Line mode and engine now change from the state just checked, so a second restore that did
    // nothing would fail both expectations.
    O->Browser->SetString(I::Browser::LastSearchEngine, QStringLiteral("no such>engine"));
    Main->Frame().Layout().RestoreLayout(O);
    EXPECT_TRUE(Main->Pages().TabStrip()->MultiLine());
    // The group comes before its engine in the tree but is no engine itself, so the fallback has
    // to pass over it and reach the child.
    EXPECT_EQ(O->CurrentSearchEngine, First);

    // The option still holds the unknown path at this point, so finding SecondPath afterwards
    // proves that the save wrote it.
    O->CurrentSearchEngine = Second;
    Main->Frame().Layout().SaveLayout(O);
    EXPECT_EQ(O->Browser->GetString(I::Browser::LastSearchEngine), SecondPath);
}
