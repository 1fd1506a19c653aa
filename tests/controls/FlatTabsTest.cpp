// The tab strip as a widget: defaults, the caption list's index rules, layout through the
// widget, the active-tab writer, scrolling and the self-resize.
#include "controls/FlatTabs.h"
#include "support/FlatTabsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QTest>

namespace {

}  // namespace

TEST(FlatTabs, Defaults)
{
    TFlatTabControl W;
    EXPECT_EQ(W.size(), QSize(289, 193));
    EXPECT_EQ(W.ActiveIndex(), -1);
    EXPECT_EQ(W.Indent(), 1);
    EXPECT_EQ(W.SpacingH(), 2);
    EXPECT_EQ(W.DrawStyle(), dsWinXP);
    EXPECT_EQ(W.TabPosition(), tpTop);
    EXPECT_EQ(W.TabHeight(), 0);
    EXPECT_EQ(W.TabWidth(), 0);
    EXPECT_EQ(W.LineCount(), 0);
    EXPECT_EQ(W.Offset(), 0);
    EXPECT_FALSE(W.MultiLine());
    EXPECT_FALSE(W.LineSwap());
    EXPECT_FALSE(W.WheelTabChange());
    EXPECT_EQ(W.Images(), nullptr);
    EXPECT_EQ(W.RowHeight(), std::abs(QFontInfo(W.font()).pixelSize()) + 9);
    const TColor Expected[9] = {clBtnFace, 0x00EEF5F8, 0x00EEF5F8, clBtnShadow, clGrayText,
                                0x00EEF5F8, clMenuText, clMenuText, clInfoBk};
    for (int I = 0; I < 9; ++I)
        EXPECT_EQ(W.Colors()->GetColor(I), Expected[I]) << I;
    EXPECT_EQ(W.ActiveTabSkin().size(), QSize(11, 11));
}

TEST(FlatTabs, ColoursByIndex)
{
    TFlatTabControl W;
    W.Colors()->SetColor(8, 0x00123456);
    EXPECT_EQ(W.Colors()->LockedTabColor(), 0x00123456u);
    TFlatTabControl Other;
    Other.SetColors(*W.Colors());
    EXPECT_EQ(Other.Colors()->GetColor(8), 0x00123456u);
    EXPECT_THROW(W.Colors()->GetColor(9), EListError);
    EXPECT_THROW(W.Colors()->SetColor(-1, 0), EListError);
    TWideStringList NotColours;
    EXPECT_THROW(W.Colors()->Assign(&NotColours), EConvertError);
}

TEST(FlatTabs, CaptionListKeepsTheActiveTabWithoutEvents)
{
    enum Op { Del, Ins };
    struct Case {
        int Count, Active;
        Op What;
        int At, Expected;
    } Cases[] = {
        {3, 2, Del, 2, 1},   // the active tab is the last: the one before it becomes active
        {3, 1, Del, 1, 1},   // elsewhere: the tab that takes its place
        {3, 2, Del, 0, 1},   // before the active tab: same tab, index one lower
        {3, 0, Del, 2, 0},   // after it: unchanged
        {1, 0, Del, 0, -1},  // the only tab: none
        {3, 1, Ins, 1, 2},   // inserting at the active tab keeps that tab active
        {3, 1, Ins, 0, 2},
        {3, 1, Ins, 2, 1},
        {2, -1, Ins, 0, -1},
    };
    for (const Case& C : Cases) {
        auto W = MakeStrip(1000, {});
        for (int I = 0; I < C.Count; ++I)
            W->Tabs()->Add(QStringLiteral("T%1").arg(I));
        W->SetActiveIndex(C.Active);
        Counter N;
        N.Attach(*W);
        if (C.What == Del)
            W->Tabs()->Delete(C.At);
        else
            W->Tabs()->Insert(C.At, QStringLiteral("new"));
        EXPECT_EQ(W->ActiveIndex(), C.Expected) << C.Count << " " << C.Active << " " << C.What << " " << C.At;
        EXPECT_EQ(N.Changes, 0);
        EXPECT_EQ(W->GetTabCount(), W->Tabs()->Count());
    }
    auto W = MakeStrip(1000, {"a", "b"});
    W->SetActiveIndex(1);
    W->Tabs()->Clear();
    EXPECT_EQ(W->ActiveIndex(), -1);
    EXPECT_EQ(W->LineCount(), 0);
}

TEST(FlatTabs, AssigningTabsTrimsCaptions)
{
    auto W = MakeStrip(1000, {"x"});
    W->SetActiveIndex(0);
    int Tag = 0;
    TWideStringList L;
    L.AddObject(QStringLiteral("  one\t"), &Tag);
    L.Add(QStringLiteral("\ntwo "));
    L.Add(QStringLiteral("\u3000three\u0001"));  // only characters up to U+0020 go
    W->SetTabs(L);
    EXPECT_EQ(W->ActiveIndex(), -1);
    ASSERT_EQ(W->Tabs()->Count(), 3);
    EXPECT_EQ(W->Tabs()->Strings(0), QStringLiteral("one"));
    EXPECT_EQ(W->Tabs()->Strings(1), QStringLiteral("two"));
    EXPECT_EQ(W->Tabs()->Strings(2), QStringLiteral("\u3000three"));
    EXPECT_EQ(W->Tabs()->Objects(0), &Tag);
    EXPECT_EQ(W->GetTabCount(), 3);
}

TEST(FlatTabs, MeasuredTabsAndImages)
{
    TFlatTabControl W;
    W.Tabs()->Add(QStringLiteral("Caption"));
    const int Text = QFontMetrics(W.font()).horizontalAdvance(QStringLiteral("Caption"));
    EXPECT_EQ(W.GetTabRect(0).Right, Text + 24 + 1);
    auto Images = std::make_unique<TImageList>(16, 16);
    W.SetImages(Images.get());
    EXPECT_EQ(W.GetTabRect(0).Right, Text + 24 + 16 + 1);
    Images->SetSize(20, 20);  // a change of the list re-lays out
    EXPECT_EQ(W.GetTabRect(0).Right, Text + 24 + 20 + 1);
    Images.reset();
    EXPECT_EQ(W.Images(), nullptr);
    EXPECT_EQ(W.GetTabRect(0).Right, Text + 24 + 1);
    W.SetTabWidth(50);
    EXPECT_EQ(W.GetTabRect(0).Right, 51);
    W.SetTabWidth(-3);  // ignored
    EXPECT_EQ(W.TabWidth(), 50);
}

TEST(FlatTabs, MultiLineLayoutAndSelfResize)
{
    QWidget Window;
    Window.resize(400, 400);
    auto* W = MakeStrip(250, {"a", "b", "c"}).release();
    W->setParent(&Window);
    Window.show();
    int LineEvents = 0;
    W->OnLineCountChanged = [&](TObject*) { ++LineEvents; };
    W->SetMultiLine(true);
    EXPECT_EQ(W->LineCount(), 2);
    EXPECT_EQ(LineEvents, 1);
    EXPECT_EQ(W->GetTabRect(2), TRect(1, 24, 101, 44));
    EXPECT_EQ(W->GetTabRect(1), TRect(100, 2, 200, 22));
    // The strip asks for the height that shows both rows once the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(W->height(), 2 * (20 + 2));
    EXPECT_EQ(W->sizeHint(), QSize(250, 44));
    EXPECT_EQ(W->width(), 250);

    W->SetTabPosition(tpLeft);
    W->resize(60, 250);
    QCoreApplication::processEvents();
    EXPECT_EQ(W->LineCount(), 2);
    EXPECT_EQ(W->width(), 44);
    EXPECT_EQ(W->GetTabRect(2), TRect(24, 1, 44, 101));

    try {
        W->GetTabRect(3);
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("指定されたインデックスが見つかりません: 3"));
    }
}

TEST(FlatTabs, LineSwapReportsTheActiveLine)
{
    auto W = MakeStrip(120, {"a", "b", "c"});
    W->SetMultiLine(true);
    W->SetLineSwap(true);
    int Events = 0;
    W->OnActiveLineChanged = [&](TObject*) { ++Events; };
    W->SetActiveIndex(0);
    EXPECT_EQ(W->GetActiveLine(), 2);
    EXPECT_EQ(W->GetTabRect(0).Top, 2 * 20 + 3 * 2);
    EXPECT_EQ(Events, 1);  // from line 0 (nothing active) to line 2
    W->SetActiveIndex(2);  // moves its row to the end: still line 2
    EXPECT_EQ(Events, 1);
    EXPECT_EQ(W->GetTabRect(0).Top, 20 + 2 * 2);  // rows 1, 0, 2: tab 0's row is now in the middle
    EXPECT_EQ(W->GetTabRect(2).Top, 2 * 20 + 3 * 2);
}

TEST(FlatTabs, ActiveIndexWriter)
{
    auto W = MakeStrip(1000, {"a", "b", "c"});
    Counter N;
    N.Attach(*W);
    W->SetActiveIndex(1);
    W->SetActiveIndex(1);
    EXPECT_EQ(N.Changes, 1);
    EXPECT_EQ(N.Changings, 0);
    // A tab that does not exist is refused in either mode and the old tab stays active.
    for (bool Multi : {false, true}) {
        W->SetMultiLine(Multi);
        try {
            W->SetActiveIndex(3);
            FAIL() << "no error";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("指定されたインデックスが見つかりません: 3"));
        }
        EXPECT_EQ(W->ActiveIndex(), 1);
    }
    // An exception from OnChange restores the previous index and passes on.
    W->OnChange = [](TObject*) { throw Exception(QStringLiteral("no")); };
    EXPECT_THROW(W->SetActiveIndex(2), Exception);
    EXPECT_EQ(W->ActiveIndex(), 1);
    W->OnChange = nullptr;
    W->SetActiveIndex(-1);
    EXPECT_EQ(W->ActiveIndex(), -1);
}

TEST(FlatTabs, SelectNextAndPreviousWrap)
{
    auto W = MakeStrip(1000, {"a", "b", "c"});
    W->SelectNextTab();
    EXPECT_EQ(W->ActiveIndex(), 0);
    W->SelectPreviousTab();
    EXPECT_EQ(W->ActiveIndex(), 2);
    W->SelectNextTab();
    EXPECT_EQ(W->ActiveIndex(), 0);
    auto Empty = MakeStrip(1000, {});
    Empty->SelectNextTab();
    Empty->SelectPreviousTab();
    EXPECT_EQ(Empty->ActiveIndex(), -1);
}

TEST(FlatTabs, ScrollingStaysWithinTheTabs)
{
    // Ten tabs of 100: the last ends at 10 * 99 + 2 = 992; 250 pixels visible.
    QStringList Captions;
    for (int I = 0; I < 10; ++I)
        Captions << QStringLiteral("t%1").arg(I);
    auto W = MakeStrip(250, Captions);
    const int Last = W->GetTabRect(9).Right;
    ASSERT_EQ(Last, 992);
    W->ScrollTabs(-16);
    EXPECT_EQ(W->Offset(), 0);
    for (int I = 0; I < 100; ++I)
        W->ScrollTabs(16);
    EXPECT_EQ(W->Offset(), Last - 250);
    W->SetMarginRight(40);
    for (int I = 0; I < 100; ++I)
        W->ScrollTabs(16);
    EXPECT_EQ(W->Offset(), Last + 40 - 250);

    // Activation brings the tab into view with 32 pixels of the next tab.
    W->SetOffset(0);
    W->SetMarginRight(0);
    W->SetActiveIndex(4);  // ends at 497
    EXPECT_EQ(W->Offset(), 497 + 32 - 250);
    W->SetActiveIndex(9);  // the last: no look-ahead
    EXPECT_EQ(W->Offset(), Last - 250);
    W->SetActiveIndex(3);  // starts at 297 (+ Indent): 32 pixels of the tab before stay visible
    EXPECT_EQ(W->Offset(), 298 - 32);
    W->SetActiveIndex(0);  // the first tab starts at Indent
    EXPECT_EQ(W->Offset(), 1);

    // Hit tests follow the offset.
    W->SetOffset(300);
    EXPECT_EQ(W->IndexOfTabAt(10, 10), 3);

    // Switching the line mode resets the offset; multi-line strips do not scroll.
    int Modes = 0;
    W->OnLineModeChanged = [&](TObject*) { ++Modes; };
    W->SetMultiLine(true);
    EXPECT_EQ(W->Offset(), 0);
    EXPECT_EQ(Modes, 1);
    W->ScrollTabs(50);
    EXPECT_EQ(W->Offset(), 0);
}

TEST(FlatTabs, TabHeightAndRowHeight)
{
    TFlatTabControl W;
    const int FontRow = W.RowHeight();
    W.SetTabHeight(-5);
    EXPECT_EQ(W.TabHeight(), -1);
    EXPECT_EQ(W.RowHeight(), 0);
    W.SetTabHeight(30);
    EXPECT_EQ(W.RowHeight(), 30);
    // A new font does not change the row until TabHeight is written again.
    QFont F = W.font();
    F.setPixelSize(40);
    W.setFont(F);
    EXPECT_EQ(W.RowHeight(), 30);
    W.SetTabHeight(0);
    EXPECT_EQ(W.RowHeight(), 49);
    EXPECT_NE(W.RowHeight(), FontRow);
    W.SetSpacingH(-1);  // ignored
    EXPECT_EQ(W.SpacingH(), 2);
}

TEST(FlatTabs, SkinMustBeAtLeastNineByNine)
{
    TFlatTabControl W;
    QImage Small(8, 20, QImage::Format_RGB32);
    try {
        W.SetActiveTabSkin(Small);
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("ActiveTabSkin must be more than 8x8 pixels."));
    }
    EXPECT_EQ(W.ActiveTabSkin().size(), QSize(11, 11));
    QImage Nine(9, 9, QImage::Format_ARGB32);
    Nine.fill(Qt::red);
    W.SetActiveTabSkin(Nine);
    EXPECT_EQ(W.ActiveTabSkin().size(), QSize(9, 9));
    EXPECT_EQ(W.ActiveTabSkin().format(), QImage::Format_RGB888);
    W.SetActiveTabSkin(QImage());
    EXPECT_EQ(W.ActiveTabSkin(), TCustomFlatTabControl::DefaultActiveTabSkin());
}
