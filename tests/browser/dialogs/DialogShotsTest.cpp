// Draws the pictures of the settings dialogs for docs/: the options dialog on its general and
// tab pages and the popup-menu customizer. Run by hand under a display (see the README):
// QT_QPA_PLATFORM=xcb xvfb-run -a build-test/test_browser --gtest_also_run_disabled_tests
// --gtest_filter='DialogShots*'

#include "browser/commands/CommandTable.h"
#include "browser/dialogs/PopupCustomizer.h"
#include "browser/dialogs/SetupOption.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include "support/WhenShown.h"

#include <gtest/gtest.h>

namespace {

// Sets the font for the whole application, so the pictures do not depend on the default font of
// the machine. A size in pixels, unlike one in points, does not change with the screen's
// resolution.
void UseJapaneseFont()
{
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    F.setPixelSize(12);
    QApplication::setFont(F);
}

// The source root is compiled in, so the pictures land in docs/ whatever the working directory is.
QString Target(const char* Name)
{
    return QStringLiteral(WLX_SOURCE_ROOT "/docs/") + QString::fromLatin1(Name);
}


}  // namespace

// The DISABLED_ prefix keeps the test out of ordinary runs, which would otherwise overwrite the
// pictures in the source tree.
TEST(DialogShots, DISABLED_OptionsDialogShot)
{
    UseJapaneseFont();
    TWendlarixOptions O;
    O.IsDefaultBrowser = [] { return false; };
    TformSetupOption D;
    D.IsDefaultBrowser = [] { return false; };
    // The first delay gives the dialog time to appear, and the wait after each page change lets
    // the page be laid out and painted before it is grabbed.
    QTimer::singleShot(300, &D, [&] {
        for (const auto& [Page, File] : {std::pair{0, "options-general.png"}, std::pair{11, "options-tab.png"}}) {
            D.SetActivePageIndex(Page);
            QTest::qWait(200);
            EXPECT_TRUE(D.grab().save(Target(File), "PNG"));
        }
        D.btnCancel->click();
    });
    int Page = 0;
    D.Execute(O, Page);
}

TEST(DialogShots, DISABLED_PopupCustomizerShot)
{
    UseJapaneseFont();
    QMainWindow Window;
    std::vector<PopupMenus::TCommandEntry> Commands;
    // Actions are built from the command table, so no main window is needed. Their object names
    // matter, because the menu below finds them by name.
    for (const TCommandDef& Def : CommandTable()) {
        auto* A = new QAction(QString::fromUtf16(Def.Caption), &Window);
        A->setObjectName(QString::fromUtf16(Def.Name));
        Commands.push_back({A, QString::fromUtf16(Def.Category), QString::fromUtf16(Def.Hint), Def.Tag});
    }
    auto* Tabs = new QMenu(&Window);
    Tabs->setObjectName(QStringLiteral("pmenuTabsBrowser"));
    // A hyphen stands for a separator. A name without an action is skipped, so the menu just gets
    // shorter.
    for (const char16_t* Name : {u"actionBrowserTabClose", u"actionBrowserTabCloseAll", u"-", u"actionBrowserRefresh",
                                 u"actionBrowserNavigateLock"}) {
        if (QString::fromUtf16(Name) == u"-")
            Tabs->addSeparator();
        else if (QAction* A = Window.findChild<QAction*>(QString::fromUtf16(Name)))
            Tabs->addAction(A);
    }
    QMenu* More = Tabs->addMenu(QStringLiteral("その他"));
    if (QAction* A = Window.findChild<QAction*>(QStringLiteral("actionBrowserImportLink")))
        More->addAction(A);
    TWendlarixOptions O;
    QTemporaryDir Dir;
    WhenShown<PopupMenus::TformPopupCustomizer>([](PopupMenus::TformPopupCustomizer& D) {
        D.comboPopupMenus->setCurrentIndex(1);
        D.vtActions->setCurrentItem(D.vtActions->topLevelItem(0)->child(0));
        QTest::qWait(300);
        EXPECT_TRUE(D.grab().save(Target("popup-customizer.png"), "PNG"));
        D.btnCancel->click();
    });
    // A temporary folder keeps the real menu files out of it. QTemporaryDir gives its path without
    // a final slash, so one is added.
    PopupMenus::ShowPopupCustomizer(&Window, O, Dir.path() + u'/', Commands);
}
