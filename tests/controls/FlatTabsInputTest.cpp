// Input of the tab strip: clicks and the tab menu, the wheel, the captions' accelerators, and
// what happens to an exception that one of the owner's handlers raises inside them.
#include "controls/FlatTabs.h"
#include "support/FlatTabsFixture.h"
#include "platform/AppException.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>

namespace {

void SendWheel(QWidget* W, int DX, int DY)
{
    QWheelEvent E(QPointF(10, 10), W->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(DX, DY), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(W, &E);
}

}  // namespace

TEST(FlatTabsInput, MouseInput)
{
    auto W = MakeStrip(400, {"a", "b", "c"});
    W->show();
    Counter N;
    N.Attach(*W);
    QTest::mouseClick(W.get(), Qt::LeftButton, {}, QPoint(250, 10));
    EXPECT_EQ(W->ActiveIndex(), 2);
    EXPECT_EQ(N.Changes, 1);
    EXPECT_EQ(N.Changings, 0);
    QTest::mouseClick(W.get(), Qt::LeftButton, {}, QPoint(250, 10));  // already active
    QTest::mouseClick(W.get(), Qt::LeftButton, {}, QPoint(350, 10));  // no tab
    EXPECT_EQ(N.Changes, 1);
    EXPECT_EQ(W->ActiveIndex(), 2);

    std::vector<int> Asked;
    QMenu Menu;
    W->OnGetPopupMenu = [&](TObject*, int Index, const QPoint&, QMenu*& Result) {
        Asked.push_back(Index);
        Result = Index == 1 ? &Menu : nullptr;
    };
    QTest::mouseClick(W.get(), Qt::RightButton, {}, QPoint(350, 10));
    QTest::mouseClick(W.get(), Qt::RightButton, {}, QPoint(150, 10));
    EXPECT_EQ(Asked, (std::vector<int>{-1, 1}));
    EXPECT_EQ(Menu.property("PopupComponent").value<QObject*>(), W.get());
    Menu.close();
    EXPECT_EQ(W->ActiveIndex(), 2);  // right clicks do not switch
}

TEST(FlatTabsInput, WheelSwitchesOnlyWhenAsked)
{
    auto W = MakeStrip(400, {"a", "b", "c"});
    W->SetActiveIndex(0);
    SendWheel(W.get(), 0, -120);
    EXPECT_EQ(W->ActiveIndex(), 0);
    W->SetWheelTabChange(true);
    struct Step {
        int DX, DY, Expected;
    } Steps[] = {
        {0, -120, 1}, {0, -120, 2}, {0, -120, 0},  // down: next, wrapping
        {0, 120, 2},                              // up: previous
        {0, 40, 2},   {0, 40, 2},   {0, 40, 1},    // small steps add up to one notch
        {0, -60, 1},  {0, -60, 2},                // a change of direction starts afresh
        {-120, 0, 2}, {120, 0, 2},                // a purely horizontal scroll does nothing
        {0, -240, 1},                             // two notches at once
    };
    for (const Step& S : Steps) {
        SendWheel(W.get(), S.DX, S.DY);
        EXPECT_EQ(W->ActiveIndex(), S.Expected) << S.DX << "," << S.DY;
    }
}

TEST(FlatTabsInput, AcceleratorsActivateTheFirstMatchingCaption)
{
    QWidget Window;
    auto* W = new TFlatTabControl(&Window);
    W->SetTabWidth(100);
    W->Tabs()->Add(QStringLiteral("&File"));
    W->Tabs()->Add(QStringLiteral("&Edit"));
    W->Tabs()->Add(QStringLiteral("&Extra"));
    W->Tabs()->Add(QStringLiteral("&&Plain"));
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Counter N;
    N.Attach(*W);
    QTest::keyClick(&Window, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(W->ActiveIndex(), 1);
    EXPECT_TRUE(W->hasFocus());
    QTest::keyClick(&Window, Qt::Key_P, Qt::AltModifier);  // "&&" is no accelerator
    EXPECT_EQ(W->ActiveIndex(), 1);
    QTest::keyClick(&Window, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(W->ActiveIndex(), 0);
    EXPECT_EQ(N.Changes, 2);
    EXPECT_EQ(N.Changings, 0);
    // Captions that change are picked up.
    W->Tabs()->SetStrings(3, QStringLiteral("&Plain"));
    QTest::keyClick(&Window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(W->ActiveIndex(), 3);
}

TEST(FlatTabsInput, ExceptionsOfTheOwnersHandlersGoToTheApplication)
{
    // A handler that raises inside a click, a wheel step or an accelerator must not take the
    // exception out of the event loop; the writer of ActiveIndex undoes the switch it raised in.
    QWidget Window;
    auto* W = new TFlatTabControl(&Window);
    W->SetTabHeight(20);
    W->SetTabWidth(100);
    W->resize(400, 60);
    W->SetWheelTabChange(true);
    for (const char* C : {"&a", "&b", "&c"})
        W->Tabs()->Add(QString::fromLatin1(C));
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    QStringList Reported;
    const auto Restore = qScopeGuard(
        [Old = SetApplicationOnException([&](const std::exception& E) { Reported << QString::fromUtf8(E.what()); })] {
            SetApplicationOnException(Old);
        });
    W->OnChange = [](TObject* Sender) {
        throw Exception(QStringLiteral("tab %1").arg(static_cast<TCustomFlatTabControl*>(Sender)->ActiveIndex()));
    };
    QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(150, 10));
    SendWheel(W, 0, -120);
    QTest::keyClick(&Window, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(Reported, (QStringList{"tab 1", "tab 0", "tab 0"}));
    EXPECT_EQ(W->ActiveIndex(), -1);
}
