/*
 * Checks the menus of the main window whose entries come from data: recently closed pages, saved
 * groups, style sheets and scripts. The window tests put files in a data folder, open a window,
 * change its stores and options, then emit aboutToShow by hand as if the user had opened the menu.
 * The entries are compared by caption, and a triggered entry is judged by its effect, a page
 * request or a changed address box. The caption format of the recently closed pages is also tested
 * alone, without a window.
 */
#include "browser/address/GeneratedMenus.h"

#include "bookmarks/BrowserGroups.h"
#include "bookmarks/HistoryLists.h"
#include "browser/address/IEAddress.h"
#include "browser/address/MainAddressBar.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

class GeneratedMenusTest : public MainWindowFixture {
protected:
    // Separators are left out, so positions in the result can differ from those in
    // Menu->actions().
    static QStringList Texts(QMenu* Menu)
    {
        QStringList R;
        for (QAction* A : Menu->actions())
            if (!A->isSeparator())
                R << A->text();
        return R;
    }
    // Changed is set by hand because the menu is rebuilt only when the list is marked so.
    static void AddClosed(TformMain& Main, const QString& Title, const QString& URL)
    {
        auto Rec = std::make_unique<TBrowserRecentryRec>();
        Rec->Title = Title;
        Rec->URL = URL;
        Main.Stores().RecentryList()->AddRecord(std::move(Rec));
        Main.Stores().RecentryList()->Changed = true;
    }
};

}  // namespace

// The index is written in upper-case hexadecimal without padding, so 31 gives "1F"; an ampersand
// in the title is doubled because Qt would otherwise take it as a mnemonic mark.
TEST(GeneratedMenuTextsTest, RecentryCaptionsCountInHexadecimal)
{
    const struct {
        int Index;
        const char* Title;
        const char* Caption;
    } Cases[] = {{0, "A", "0: A"}, {9, "B", "9: B"}, {10, "C", "A: C"}, {15, "D", "F: D"}, {16, "E", "10: E"},
                 {31, "R&D", "1F: R&&D"}};
    for (const auto& C : Cases)
        EXPECT_EQ(RecentryCaption(C.Index, QString::fromLatin1(C.Title)), QString::fromLatin1(C.Caption)) << C.Index;
}

// The recently closed pages: "(なし)" while there are none, at most MaxDropdownRecentry entries,
// rebuilt only after the list changed; an entry reopens its page and stays in the list. The
// groups menu lists the saved groups after its commands; the style-sheet menu the css files by
// name.
TEST_F(GeneratedMenusTest, MenusFollowTheirData)
{
    TPageServer Server;
    Server.Page("/closed", "<html><head><title>closed</title></head><body></body></html>");
    TDataFolder D;
    // Neither c.txt nor the directory folder.css, made below, may appear among the style sheets:
    // one has the wrong extension, the other only the right name.
    for (const char* Name : {"b.css", "A.css", "c.txt"})
        WriteFileBytes(D.Data + "css/" + QLatin1String(Name), "body{}");
    QDir().mkpath(D.Data + "css/folder.css");
    auto Main = NewWindow();
    Main->show();
    auto* M = Main->findChild<TGeneratedMenus*>();
    ASSERT_NE(M, nullptr);
    QMenu* Recentry = M->RecentryMenu();
    ASSERT_NE(Recentry, nullptr);
    // This count includes separators while Texts drops them, so Fixed - 1 skips the fixed captions
    // as long as exactly one of them is a separator.
    const int Fixed = int(Recentry->actions().size());
    Main->Stores().RecentryList()->Clear();
    Main->Stores().RecentryList()->Changed = true;
    Q_EMIT Recentry->aboutToShow();
    EXPECT_EQ(Texts(Recentry).mid(Fixed - 1), QStringList{QStringLiteral("(なし)")});
    EXPECT_FALSE(Recentry->actions().last()->isEnabled());

    // With 17 of the 20 records shown, the last index is 16, the first that needs two hexadecimal
    // digits.
    Main->MainOptions()->Browser->SetInteger(OptionIndex::Browser::MaxDropdownRecentry, 17);
    Main->Stores().RecentryList()->SetMaxCount(100);
    // Records are added from T19 down to T0, so the newest, T0, heads the menu. T16 lands on the
    // last visible entry and is the one given the served address, since that entry is triggered
    // below.
    for (int I = 19; I >= 0; --I)
        AddClosed(*Main, QStringLiteral("T%1").arg(I), I == 16 ? Server.URL("/closed") : QStringLiteral("http://127.0.0.1:9/t%1").arg(I));
    Q_EMIT Recentry->aboutToShow();
    const QStringList Items = Texts(Recentry).mid(Fixed - 1);
    ASSERT_EQ(Items.size(), 17);
    EXPECT_EQ(Items.first(), QStringLiteral("0: T0"));
    EXPECT_EQ(Items[15], QStringLiteral("F: T15"));
    EXPECT_EQ(Items[16], QStringLiteral("10: T16"));
    // Opened again without a change: the same items stand.
    QAction* Kept = Recentry->actions().last();
    Q_EMIT Recentry->aboutToShow();
    // The same action pointer shows that the items were kept, not merely rebuilt with equal
    // captions.
    EXPECT_EQ(Recentry->actions().last(), Kept);
    Kept->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/closed") == 1; }));
    EXPECT_EQ(Main->Stores().RecentryList()->Count(), 20);

    TBrowserGroupTree* Groups = Main->Stores().GroupsTree();
    ASSERT_NE(Groups, nullptr);
    Groups->AddGroup(QStringLiteral("Work & play"));
    Groups->AddGroup(QStringLiteral("News"));
    QMenu* GroupsMenu = Main->findChild<QMenu*>(QStringLiteral("mitemGroups"));
    ASSERT_NE(GroupsMenu, nullptr);
    // Counted before the menu is first shown, so whatever follows this position was added by
    // aboutToShow.
    const int Commands = int(Texts(GroupsMenu).size());
    Q_EMIT GroupsMenu->aboutToShow();
    // The second showing must replace the group entries; appending them again would list each
    // group twice.
    Q_EMIT GroupsMenu->aboutToShow();
    EXPECT_EQ(Texts(GroupsMenu).mid(Commands), (QStringList{QStringLiteral("Work && play"), QStringLiteral("News")}));

    QMenu* Sheets = Main->findChild<QMenu*>(QStringLiteral("mitemStyleSheets"));
    ASSERT_NE(Sheets, nullptr);
    const int SheetCommands = int(Texts(Sheets).size());
    Q_EMIT Sheets->aboutToShow();
    EXPECT_EQ(Texts(Sheets).mid(SheetCommands), (QStringList{QStringLiteral("A.css"), QStringLiteral("b.css")}));
    Main->Terminate();
}

// A script of the scripts menu runs inside the program through the automation object.
TEST_F(GeneratedMenusTest, ScriptsRunThroughTheAutomationObject)
{
    TDataFolder D;
    WriteFileBytes(D.Data + "scripts/set.js", "API.SetAddressBarString('set by a script');");
    auto Main = NewWindow();
    // Set before the scripts menu is rebuilt, as the entry is expected to be enabled afterwards.
    Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScript, true);
    Main->show();
    Main->Menus()->RebuildScriptsMenu();
    QAction* Run = nullptr;
    for (QAction* A : Main->Menus()->ScriptsMenu()->actions())
        if (A->text() == u"set.js")
            Run = A;
    ASSERT_NE(Run, nullptr);
    ASSERT_TRUE(Run->isEnabled());
    Run->trigger();
    // Read without waiting, so the script must have finished by the time trigger() returns.
    EXPECT_EQ(TMainAddressBar::Of(*Main)->AddressBox()->currentText(), QStringLiteral("set by a script"));
    Main->Terminate();
}
