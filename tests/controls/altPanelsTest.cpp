// The floating panel sizes from its chosen edge only; elsewhere, and when aligned, it is a plain
// panel whose mouse input reaches it as client area.
#include "controls/altPanels.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace {

// Counts the presses that reach the panel's client area.
class TCountingPanel : public TaltPanel {
public:
    using TaltPanel::TaltPanel;
    int ClientPresses = 0;

protected:
    void mousePressEvent(QMouseEvent* Event) override
    {
        TaltPanel::mousePressEvent(Event);
        if (!InSizingStrip(Event->position().toPoint()))
            ++ClientPresses;
    }
};

}  // namespace

TEST(altPanels, SizesFromTheChosenEdgeOnly)
{
    QWidget Top;
    Top.resize(400, 300);
    auto* P = new TCountingPanel(&Top);
    P->setGeometry(10, 10, 100, 80);
    Top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Top));

    struct TCase {
        TaltPanelDirection Direction;
        QPoint In, Out;  // a point in the strip and one just beside it
    };
    const TCase Cases[] = {{pdRight, {93, 40}, {92, 40}}, {pdLeft, {6, 40}, {7, 40}},
                           {pdTop, {50, 6}, {50, 7}},     {pdBottom, {50, 73}, {50, 72}}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Direction));
        P->SetDirection(C.Direction);
        EXPECT_TRUE(P->InSizingStrip(C.In));
        EXPECT_FALSE(P->InSizingStrip(C.Out));
    }

    P->SetDirection(pdRight);
    QTest::mouseMove(P, QPoint(95, 40));
    EXPECT_EQ(P->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(P, Qt::LeftButton, {}, QPoint(95, 40));
    QTest::mouseMove(P, QPoint(115, 40));
    QTest::mouseRelease(P, Qt::LeftButton, {}, QPoint(115, 40));
    EXPECT_EQ(P->geometry(), QRect(10, 10, 120, 80));
    EXPECT_EQ(P->ClientPresses, 0);

    // Outside the strip: client area, no sizing.
    QTest::mouseMove(P, QPoint(50, 40));
    EXPECT_NE(P->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(P, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseMove(P, QPoint(80, 40));
    QTest::mouseRelease(P, Qt::LeftButton, {}, QPoint(80, 40));
    EXPECT_EQ(P->geometry(), QRect(10, 10, 120, 80));
    EXPECT_EQ(P->ClientPresses, 1);

    // Aligned: a plain panel.
    P->SetAligned(true);
    EXPECT_FALSE(P->InSizingStrip(QPoint(118, 40)));
    QTest::mousePress(P, Qt::LeftButton, {}, QPoint(118, 40));
    QTest::mouseMove(P, QPoint(140, 40));
    QTest::mouseRelease(P, Qt::LeftButton, {}, QPoint(140, 40));
    EXPECT_EQ(P->geometry(), QRect(10, 10, 120, 80));
    EXPECT_EQ(P->ClientPresses, 2);
}
