#include "Common/IniTrees.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "support/StoreTesting.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "platform/AppException.h"
#include "themes/uThemeEditor.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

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
        const TColor Before = Main->Pages().TabStrip()->Colors()->BackgroundColor();
        Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupThemeLoadEnabled, Enabled);
        Main->show();
        ASSERT_TRUE(Main->ActivateInitDone());
        EXPECT_EQ(Main->Pages().TabStrip()->Colors()->BackgroundColor(), Enabled ? TColor(0x112233) : Before) << Enabled;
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

    Main->ThemeEditAction()->trigger();
    TformThemeEditor* Editor = Main->ThemeEditor();
    ASSERT_NE(Editor, nullptr);
    EXPECT_TRUE(Editor->isVisible());
    EXPECT_TRUE(Editor->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Editor->ThemeFileName, D.Data + QStringLiteral("theme/theme.ini"));
    Main->ThemeEditAction()->trigger();
    EXPECT_EQ(Main->ThemeEditor(), Editor);

    Editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Main->ThemeEditor(), nullptr);
    TIniTree* Tree = Main->MainOptions()->Tree();
    Tree->SelectSection(QStringLiteral("ThemeEditor"));
    EXPECT_FALSE(Tree->ReadString(QStringLiteral("Placement"), QString()).isEmpty());
    Main->Terminate();
}

// A theme.ini the editor cannot read: the command shows the error in the programs' error box,
// opens no editor and leaves no hidden window behind, however often it is tried; the file stays
// as it was, and once it is mended the editor opens.
TEST_F(MainThemesTest, DamagedThemeFileShowsTheErrorAndLeavesNoWindow)
{
    const TExceptionEvent Before = SetApplicationOnException(nullptr);
    InstallApplicationErrorBox();
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Before); });
    const struct {
        const char* Name;
        QByteArray Bytes;
    } Cases[] = {
        {"NUL byte", QByteArray("[BrowserTab]\r\nColors.Background") + '\0' + "Color=$00112233\r\n"},
        {"UTF-16LE without BOM", QByteArray(reinterpret_cast<const char*>(u"[Main]\r\n"), 16)},
    };
    for (const auto& C : Cases) {
        TDataFolder D;
        EXPECT_TRUE(WriteFileBytes(D.Defaults + QStringLiteral("Wendlarix.tmscm"),
                                   "<outline>\r\nBrowserTab\r\n\r\n[BrowserTab]\r\nColors.BackgroundColor=Color:clBtnFace\r\n"));
        const QString ThemeFile = D.Data + QStringLiteral("theme/theme.ini");
        EXPECT_TRUE(WriteFileBytes(ThemeFile, C.Bytes));
        auto Main = NewWindow();
        // The editor's own path is under test: the first activation does not load the theme.
        Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupThemeLoadEnabled, false);
        Main->show();
        const QList<QWidget*> Windows = QApplication::topLevelWidgets();
        const QSet<QWidget*> Before(Windows.begin(), Windows.end());

        QStringList Shown;
        // Answers each error box from inside its own event loop, as the user would.
        QTimer Answer;
        QObject::connect(&Answer, &QTimer::timeout, [&] {
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* Box = qobject_cast<QMessageBox*>(W); Box && Box->isVisible()) {
                    Shown << Box->text();
                    Box->accept();
                }
        });
        Answer.start(0);
        for (int Try = 0; Try < 2; ++Try)
            Main->ThemeEditAction()->trigger();
        Answer.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        ASSERT_EQ(Shown.size(), 2) << C.Name;
        EXPECT_TRUE(Shown[0].contains(QStringLiteral("ファイルが壊れています"))) << C.Name << Shown[0].toStdString();
        EXPECT_EQ(Main->ThemeEditor(), nullptr) << C.Name;
        const QList<QWidget*> After = QApplication::topLevelWidgets();
        // No window is left behind (windows of earlier tests may have gone meanwhile).
        EXPECT_EQ(QSet<QWidget*>(After.begin(), After.end()) - Before, QSet<QWidget*>()) << C.Name;
        EXPECT_EQ(ReadFileBytes(ThemeFile), C.Bytes) << C.Name;

        EXPECT_TRUE(WriteFileBytes(ThemeFile, "[BrowserTab]\r\nColors.BackgroundColor=$00112233\r\n"));
        Main->ThemeEditAction()->trigger();
        ASSERT_NE(Main->ThemeEditor(), nullptr) << C.Name;
        EXPECT_TRUE(Main->ThemeEditor()->isVisible()) << C.Name;
        Main->ThemeEditor()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main->Terminate();
    }
}

}  // namespace
