#include "browser/frame/MainLayout.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/SideBar.h"
#include "Common/IniTrees.h"
#include "controls/altSplitter.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

#include <map>

namespace {

using TKeys = std::map<QString, QString>;

const QStringList SMainKeys = {
    "MainMenu.Visible",        "pagesSideBar.LastActiveTab", "pagesControls.ActivePageIndex", "tabsSideBar.Visible",
    "Splitter1.Tag",           "Splitter2.Tag",              "panelControls.Tag",             "panelHeadline.Tag",
    "panelSideBar.Visible",    "panelMain.Visible",          "panelHeadline.Visible",         "panelControls.Visible",
    "VerticalStyle",           "Splitter1.Minimized",        "Splitter1.RestorePos",          "Splitter2.Minimized",
    "Splitter2.RestorePos",    "Splitter1.AlignRight"};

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
    const TKeys Common = {
        {"MainMenu.Visible", "False"},     {"pagesControls.ActivePageIndex", "2"}, {"Splitter2.Tag", "333"},
        {"panelControls.Tag", "7"},        {"panelHeadline.Tag", "8"},             {"panelHeadline.Visible", "False"},
        {"panelControls.Visible", "False"}, {"VerticalStyle", "True"},             {"Splitter2.Minimized", "True"},
        {"Splitter2.RestorePos", "123"},   {"Splitter1.Minimized", "False"},      {"Splitter1.RestorePos", "222"},
    };
    struct TCase {
        const char* Name;
        TKeys Keys;
    };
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
    for (const TCase& C : Cases) {
        TKeys Want = Common;
        for (const auto& [K, V] : C.Keys)
            Want[K] = V;
        auto First = NewWindow();
        WriteMain(First->MainOptions(), Want);
        First->Frame().Layout().RestoreLayout(First->MainOptions());
        First->Frame().Layout().SaveLayout(First->MainOptions());
        EXPECT_EQ(ReadMain(First->MainOptions()), Want) << C.Name;

        // The saved layout, restored into a new window, is saved again the same.
        const TKeys Saved = ReadMain(First->MainOptions());
        auto Second = NewWindow();
        WriteMain(Second->MainOptions(), Saved);
        Second->Frame().Layout().RestoreLayout(Second->MainOptions());
        TSideBar& S = Second->Frame().SideBar();
        EXPECT_EQ(S.SideBarVisible(), Want.at("panelSideBar.Visible") == "True") << C.Name;
        EXPECT_EQ(S.Maximized(), Want.at("panelMain.Visible") == "False") << C.Name;
        EXPECT_EQ(S.RightSide(), Want.at("Splitter1.AlignRight") == "True") << C.Name;
        EXPECT_EQ(S.SideBarWidth(), Want.at("Splitter1.Tag").toInt()) << C.Name;
        EXPECT_EQ(S.Splitter()->Minimized(), Want.at("Splitter1.Minimized") == "True") << C.Name;
        EXPECT_EQ(Second->PagePanel()->isHidden(), S.Maximized()) << C.Name;
        Second->Frame().Layout().SaveLayout(Second->MainOptions());
        EXPECT_EQ(ReadMain(Second->MainOptions()), Want) << C.Name;
    }
}
