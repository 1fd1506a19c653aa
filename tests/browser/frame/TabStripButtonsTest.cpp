// The buttons at the end of the page tab strip on the real window.
#include "browser/frame/TabStripButtons.h"

#include "browser/frame/MainFrame.h"
#include "controls/FlatSpdBtns.h"
#include "support/MainWindowFixture.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QStackedWidget>
#include <QTimer>

namespace {
class TabStripButtonsTest : public MainWindowFixture {};
}  // namespace

// The buttons show with the strip; the close button closes the active tab; the tab-list button
// lists every tab, the active one ticked, and the item chosen becomes the active tab.
TEST_F(TabStripButtonsTest, ButtonsShowWithTheStripCloseAndListTheTabs)
{
    TPageServer Server;
    for (const char* P : {"/a", "/b", "/c"})
        Server.Page(P, QByteArray("<title>page ") + (P + 1) + "</title>" + P);
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    TTabStripButtons& T = Main->Frame().TabButtons();
    const auto& B = T.Buttons();
    const char* Names[] = {"btnTabControlScrollLeft", "btnTabControlScrollRight", "btnTabControlClose", "btnTabControlPages"};
    for (int I = 0; I < 4; ++I)
        EXPECT_EQ(B[I]->objectName(), QLatin1String(Names[I]));
    EXPECT_EQ(B[0]->Action(), Main->FindAction(QStringLiteral("actionTabControlScrollLeft")));
    EXPECT_EQ(B[1]->Action(), Main->FindAction(QStringLiteral("actionTabControlScrollRight")));
    EXPECT_FALSE(T.Panel()->isVisible());
    // The scroll buttons repeat while held on one line of tabs, not on several.
    const bool MultiLine = Main->Pages().TabStrip()->MultiLine();
    for (bool Lines : {!MultiLine, MultiLine}) {
        Main->Pages().TabStrip()->SetMultiLine(Lines);
        EXPECT_EQ(B[0]->RepeatInterval(), Lines ? 0 : 55) << Lines;
        EXPECT_EQ(B[1]->RepeatInterval(), Lines ? 0 : 55) << Lines;
    }

    Main->Pages().OpenURLs(QStringList{Server.URL("/a"), Server.URL("/b"), Server.URL("/c")});
    for (int I = 0; I < 3; ++I)
        ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), QStringLiteral("page ") + QChar(u'a' + I)));
    ASSERT_TRUE(WaitUntil([&] { return T.Panel()->isVisible(); }, 5000));
    Main->Pages().ActivateBrowserTab(2);
    QTest::mouseClick(B[2], Qt::LeftButton, Qt::NoModifier, B[2]->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().BrowserCount() == 2; }, 5000));

    const int Active = Main->Pages().TabStrip()->ActiveIndex();
    const int Other = Active == 0 ? 1 : 0;
    QStringList Items;
    QString Ticked;
    QTimer::singleShot(0, Main.get(), [&] {
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!Menu)
            return;
        for (QAction* A : Menu->actions()) {
            Items << A->text();
            if (A->isChecked())
                Ticked = A->text();
        }
        Menu->actions().value(Other)->trigger();
        Menu->close();
    });
    QTest::mouseClick(B[3], Qt::LeftButton, Qt::NoModifier, B[3]->rect().center());
    EXPECT_EQ(Items, (QStringList{QStringLiteral("page a"), QStringLiteral("page b")}));
    EXPECT_EQ(Ticked, Main->Pages().TabStrip()->Tabs()->Strings(Active));
    EXPECT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->ActiveIndex() == Other; }, 5000));
    Main->Pages().CloseAllPages();
    EXPECT_TRUE(WaitUntil([&] { return T.Panel()->isVisible() == Main->Pages().TabStrip()->isVisible(); }, 5000));
    Main->Terminate();
}

// With the strip at the bottom its buttons go with it: beside the strip, below the pages, and
// back above them with the strip.
TEST_F(TabStripButtonsTest, ButtonsGoWithTheStripBelowThePages)
{
    TPageServer Server;
    for (const char* P : {"/a", "/b"})
        Server.Page(P, QByteArray("<title>page ") + (P + 1) + "</title>" + P);
    auto Main = NewWindow();
    Main->resize(900, 600);
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Main->Pages().OpenURLs(QStringList{Server.URL("/a"), Server.URL("/b")});
    TTabStripButtons& T = Main->Frame().TabButtons();
    ASSERT_TRUE(WaitUntil([&] { return T.Panel()->isVisible(); }, 10000));
    TFlatTabControl* Strip = Main->Pages().TabStrip();
    QWidget* Pages = Main->Pages().PageArea();
    const auto InWindow = [&](QWidget* W) { return QRect(W->mapTo(Main.get(), QPoint(0, 0)), W->size()); };
    // Each button stands within the strip's height, on the side of the pages the strip is on.
    const auto ButtonsBesideStrip = [&](bool Below) {
        const QRect S = InWindow(Strip), P = InWindow(Pages);
        if (Below ? S.top() < P.bottom() : S.bottom() > P.top())
            return false;
        for (TFlatSpeedButton* B : T.Buttons()) {
            const QRect R = InWindow(B);
            if (R.top() < S.top() || R.bottom() > S.bottom() || R.left() < S.right())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitUntil([&] { return ButtonsBesideStrip(false); }, 5000));
    TWendlarixOptions& O = *Main->MainOptions();
    for (bool Bottom : {true, false}) {
        O.Browser->Tab->SetBoolean(OptionIndex::BrowserTab::BottomStyle, Bottom);
        Main->ApplyOptions();
        EXPECT_TRUE(WaitUntil([&] { return ButtonsBesideStrip(Bottom); }, 5000)) << Bottom;
    }
    Main->Pages().CloseAllPages();
    Main->Terminate();
}
