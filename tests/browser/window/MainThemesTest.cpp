#include "Common/IniTrees.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "support/StoreTesting.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "themes/uThemeEditor.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

class MainThemesTest : public MainWindowFixture {};

// The data folder's theme.ini styles the window at its first activation, unless the start-up
// options say no.
TEST_F(MainThemesTest, TheCurrentThemeIsAppliedAtTheFirstActivation)
{
    for (const bool Enabled : {true, false}) {
        TDataFolder D;
        EXPECT_TRUE(WriteFileBytes(D.Data + QStringLiteral("theme/theme.ini"), "[BrowserTab]\r\nColors.BackgroundColor=$00112233\r\n"));
        auto Main = NewWindow();
        const TColor Before = Main->tabsBrowser->Colors()->BackgroundColor();
        Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupThemeLoadEnabled, Enabled);
        Main->show();
        ASSERT_TRUE(Main->ActivateInitDone());
        EXPECT_EQ(Main->tabsBrowser->Colors()->BackgroundColor(), Enabled ? TColor(0x112233) : Before) << Enabled;
        Main->Terminate();
    }
}

// The command opens one editor on theme.ini of the theme folder and shows the same one again;
// closed, the editor stores its settings in the options and goes.
TEST_F(MainThemesTest, ThemeEditorOpensOnceAndStoresItsSettingsWhenClosed)
{
    TDataFolder D;
    EXPECT_TRUE(WriteFileBytes(D.Defaults + QStringLiteral("Wendlarix.tmscm"),
              "<outline>\r\nBrowserTab\r\n\r\n[BrowserTab]\r\nColors.BackgroundColor=Color:clBtnFace\r\n"));
    EXPECT_TRUE(WriteFileBytes(D.Data + QStringLiteral("theme/theme.ini"), "[BrowserTab]\r\nColors.BackgroundColor=$00112233\r\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_EQ(Main->ThemeEditor(), nullptr);

    Main->actionThemeEdit->trigger();
    TformThemeEditor* Editor = Main->ThemeEditor();
    ASSERT_NE(Editor, nullptr);
    EXPECT_TRUE(Editor->isVisible());
    EXPECT_TRUE(Editor->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Editor->ThemeFileName, D.Data + QStringLiteral("theme/theme.ini"));
    Main->actionThemeEdit->trigger();
    EXPECT_EQ(Main->ThemeEditor(), Editor);

    Editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Main->ThemeEditor(), nullptr);
    TIniTree* Tree = Main->MainOptions()->Tree();
    Tree->SelectSection(QStringLiteral("ThemeEditor"));
    EXPECT_FALSE(Tree->ReadString(QStringLiteral("Placement"), QString()).isEmpty());
    Main->Terminate();
}

}  // namespace
