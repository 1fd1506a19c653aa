// The page control: page area on every edge, switching sheets through the strip, keyboard
// paging, tab visibility, page order, focus that cannot leave a sheet, sheet lifetime.
#include "controls/FlatTabs.h"
#include "platform/AppException.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

namespace {

// A shown window holding a page control with three sheets A, B, C (tabs 100 wide, rows 20).
struct Pages {
    QWidget Window;
    TFlatPageControl* PC;
    TFlatTabSheet* S[3];
    int Changes = 0;
    int Changings = 0;
    bool Allow = true;

    explicit Pages(bool Show = true)
    {
        Window.resize(400, 300);
        PC = new TFlatPageControl(&Window);
        PC->SetTabHeight(20);
        PC->SetTabWidth(100);
        PC->setGeometry(0, 0, 400, 300);
        const char* Names[] = {"A", "B", "C"};
        for (int I = 0; I < 3; ++I) {
            S[I] = new TFlatTabSheet(PC);
            S[I]->SetCaption(QString::fromLatin1(Names[I]));
        }
        PC->OnChange = [this](TObject*) { ++Changes; };
        PC->OnChanging = [this](TObject*, bool& AllowChange) {
            ++Changings;
            AllowChange = Allow;
        };
        if (Show) {
            Window.show();
            Window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        }
    }
    QStringList Captions() const
    {
        QStringList L;
        for (int I = 0; I < PC->Tabs()->Count(); ++I)
            L << PC->Tabs()->Strings(I);
        return L;
    }
};

}  // namespace

TEST(FlatPageControl, SheetsJoinInPageOrder)
{
    Pages P(false);
    EXPECT_EQ(P.PC->GetPageCount(), 3);
    EXPECT_EQ(P.Captions(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(P.PC->Tabs()->Objects(1), P.S[1]);
    EXPECT_EQ(P.S[2]->HostControl(), P.PC);
    EXPECT_EQ(P.S[2]->PageIndex(), 2);
    EXPECT_EQ(P.S[2]->VisibleTabIndex(), 2);
    EXPECT_EQ(P.PC->ActivePage(), nullptr);
    EXPECT_EQ(P.PC->GetActivePageIndex(), -1);
    P.PC->SetActivePageIndex(1);
    EXPECT_EQ(P.PC->ActivePage(), P.S[1]);
    EXPECT_EQ(P.PC->ActiveIndex(), 1);
    EXPECT_TRUE(P.S[1]->isVisibleTo(P.PC));
    EXPECT_FALSE(P.S[0]->isVisibleTo(P.PC));
    P.PC->SetActivePageIndex(7);
    EXPECT_EQ(P.PC->ActivePage(), nullptr);
    EXPECT_EQ(P.PC->ActiveIndex(), -1);
    P.S[0]->SetCaption(QStringLiteral("Renamed"));
    EXPECT_EQ(P.Captions(), QStringList({"Renamed", "B", "C"}));
    EXPECT_THROW(P.PC->GetPage(3), EListError);
}

TEST(FlatPageControl, PageAreaOnEveryEdge)
{
    // Client 400 x 300, BorderWidth 2, one row: T = 20 + 2.
    struct Case {
        TFlatTabPosition Pos;
        TRect Area;
    } Cases[] = {
        {tpLeft, TRect(22 + 2, 3, 400 - 3, 300 - 3)},
        {tpTop, TRect(3, 22 + 2, 400 - 3, 300 - 3)},
        {tpRight, TRect(3, 3, 400 - 22 - 2, 300 - 2)},
        {tpBottom, TRect(3, 3, 400 - 3, 300 - 22 - 2)},
    };
    Pages P;
    P.PC->SetBorderWidth(2);
    P.PC->SetActivePageIndex(0);
    for (const Case& C : Cases) {
        P.PC->SetTabPosition(C.Pos);
        EXPECT_EQ(P.PC->LineCount(), 1);
        EXPECT_EQ(P.PC->GetPageArea(), C.Area) << C.Pos;
        EXPECT_EQ(TRect::FromQRect(P.S[0]->geometry()), C.Area) << C.Pos;
    }
    // Hidden tabs and no spacing: the sheet fills the client less one pixel left, right, bottom.
    P.PC->SetTabPosition(tpTop);
    P.PC->SetBorderWidth(0);
    P.PC->SetTabHeight(-1);
    P.PC->SetSpacingH(0);
    EXPECT_EQ(TRect::FromQRect(P.S[0]->geometry()), TRect(1, 0, 399, 299));
    {
        // ... and no tab is painted: the sheet's own colour reaches the top edge.
        P.S[0]->setAutoFillBackground(true);
        QPalette Pal = P.S[0]->palette();
        Pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        P.S[0]->setPalette(Pal);
        const QImage Img = P.PC->grab().toImage();
        for (int Y : {0, 5, 10, 21})
            EXPECT_EQ(Img.pixel(150, Y), qRgb(0x12, 0x34, 0x56)) << Y;
        P.S[0]->setAutoFillBackground(false);
    }
    // Two rows make the page area smaller.
    P.PC->SetTabHeight(20);
    P.PC->SetSpacingH(2);
    P.PC->SetMultiLine(true);
    P.PC->resize(250, 300);
    EXPECT_EQ(P.PC->LineCount(), 2);
    EXPECT_EQ(TRect::FromQRect(P.S[0]->geometry()), TRect(1, 44, 249, 299));
}

TEST(FlatPageControl, ClickSwitchesWithOneChangeAndNoQuestion)
{
    Pages P;
    P.PC->SetActivePageIndex(0);
    P.Changes = 0;
    QTest::mouseClick(P.PC, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(P.PC->ActivePage(), P.S[1]);
    EXPECT_EQ(P.Changes, 1);
    EXPECT_EQ(P.Changings, 0);
}

TEST(FlatPageControl, ClicksOnASheetStayWithTheSheet)
{
    // Mouse buttons pressed over a sheet (or over anything it holds that does not take them) are
    // the sheet's: the strip neither asks for its tab menu nor hit-tests them.
    Pages P;
    P.PC->SetActivePageIndex(0);
    auto* Inner = new QWidget(P.S[0]);
    Inner->setGeometry(0, 0, 100, 100);
    Inner->show();
    int Asked = 0;
    P.PC->OnGetPopupMenu = [&](TObject*, int, const QPoint&, QMenu*&) { ++Asked; };
    QTest::mouseClick(P.S[0], Qt::RightButton, {}, QPoint(150, 150));
    QTest::mouseClick(Inner, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(Asked, 0);
    // On the strip itself, also off the tabs, the menu is asked for.
    QTest::mouseClick(P.PC, Qt::RightButton, {}, QPoint(350, 10));
    EXPECT_EQ(Asked, 1);
}

TEST(FlatPageControl, CtrlTabPagesThroughVisibleTabs)
{
    Pages P;
    P.S[1]->SetTabVisible(false);
    EXPECT_EQ(P.Captions(), QStringList({"A", "C"}));
    P.PC->SetActivePageIndex(0);
    auto* Edit = new QLineEdit(P.S[0]);
    Edit->show();
    Edit->setFocus();
    P.Changes = 0;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(P.PC->ActivePage(), P.S[2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(P.PC->ActivePage(), P.S[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(P.PC->ActivePage(), P.S[2]);
    EXPECT_EQ(P.Changes, 3);
    EXPECT_EQ(P.Changings, 3);

    // A refusal keeps the page and reports nothing.
    P.Allow = false;
    P.PC->SelectNextPage(true);
    EXPECT_EQ(P.PC->ActivePage(), P.S[2]);
    EXPECT_EQ(P.Changes, 3);
    EXPECT_EQ(P.Changings, 4);
}

TEST(FlatPageControl, FindNeighbourPageWrapsAndSkipsHiddenTabs)
{
    Pages P(false);
    P.S[1]->SetTabVisible(false);
    struct Case {
        int Current;  // -1: a sheet that is not in the control
        bool Forward, Check;
        int Expected;
    } Cases[] = {
        {0, true, true, 2},  {2, true, true, 0},  {0, false, true, 2}, {2, false, true, 0},
        {0, true, false, 1}, {-1, true, true, 0}, {-1, false, true, 2},
    };
    for (const Case& C : Cases) {
        TFlatTabSheet* Cur = C.Current < 0 ? nullptr : P.S[C.Current];
        EXPECT_EQ(P.PC->FindNeighbourPage(Cur, C.Forward, C.Check), P.S[C.Expected])
            << C.Current << " " << C.Forward << " " << C.Check;
    }
    // A single visible tab finds itself; none visible finds nothing.
    P.S[2]->SetTabVisible(false);
    EXPECT_EQ(P.PC->FindNeighbourPage(P.S[0], true, true), P.S[0]);
    P.S[0]->SetTabVisible(false);
    EXPECT_EQ(P.PC->FindNeighbourPage(P.S[0], true, true), nullptr);
    TFlatPageControl Empty;
    EXPECT_EQ(Empty.FindNeighbourPage(nullptr, true, true), nullptr);
}

TEST(FlatPageControl, HidingTheActiveTabActivatesItsSuccessor)
{
    struct Case {
        int Active, Expected;
    } Cases[] = {{1, 2}, {2, 1}, {0, 1}};
    for (const Case& C : Cases) {
        Pages P(false);
        P.PC->SetActivePageIndex(C.Active);
        P.S[C.Active]->SetTabVisible(false);
        EXPECT_EQ(P.PC->ActivePage(), P.S[C.Expected]) << C.Active;
        EXPECT_EQ(P.PC->Tabs()->Objects(P.PC->ActiveIndex()), P.S[C.Expected]);
        EXPECT_FALSE(P.S[C.Active]->isVisibleTo(P.PC));
        P.S[C.Active]->SetTabVisible(true);
        EXPECT_EQ(P.Captions(), QStringList({"A", "B", "C"}));
        EXPECT_EQ(P.PC->ActivePage(), P.S[C.Expected]);
        EXPECT_EQ(P.PC->Tabs()->Objects(P.PC->ActiveIndex()), P.S[C.Expected]);
    }
}

TEST(FlatPageControl, PageIndexMovesSheetsAndTabs)
{
    Pages P(false);
    P.PC->SetActivePageIndex(0);
    P.S[0]->SetPageIndex(2);
    EXPECT_EQ(P.Captions(), QStringList({"B", "C", "A"}));
    // The strip still marks the shown sheet.
    EXPECT_EQ(P.PC->ActivePage(), P.S[0]);
    EXPECT_EQ(P.PC->ActiveIndex(), 2);
    P.S[0]->SetPageIndex(3);  // past the end: to the front
    EXPECT_EQ(P.Captions(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(P.PC->ActiveIndex(), 0);
    P.S[0]->SetPageIndex(-1);  // negative: to the end
    EXPECT_EQ(P.Captions(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(P.S[0]->PageIndex(), 2);
    // A sheet without a tab moves in the page list only.
    P.S[1]->SetTabVisible(false);
    P.S[1]->SetPageIndex(2);
    EXPECT_EQ(P.PC->GetPage(2), P.S[1]);
    EXPECT_EQ(P.Captions(), QStringList({"C", "A"}));
    TFlatTabSheet Loose;
    Loose.SetPageIndex(3);
    EXPECT_EQ(Loose.PageIndex(), -1);
}

TEST(FlatPageControl, FocusThatCannotLeaveItsSheetKeepsTheOldTab)
{
    Pages P;
    P.PC->SetActivePageIndex(0);
    auto* Edit = new QLineEdit(P.S[0]);
    Edit->show();
    Edit->setFocus();
    ASSERT_EQ(P.Window.focusWidget(), Edit);
    P.S[0]->setFocusPolicy(Qt::NoFocus);  // the sheet cannot take the focus from its child
    P.Changes = 0;
    QTest::mouseClick(P.PC, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(P.PC->ActivePage(), P.S[0]);
    EXPECT_EQ(P.PC->ActiveIndex(), 0);
    EXPECT_EQ(P.Changes, 1);
    EXPECT_EQ(P.Window.focusWidget(), Edit);

    // A sheet that can take the focus lets it go; the new sheet's first control gets it.
    P.S[0]->setFocusPolicy(Qt::ClickFocus);
    auto* Other = new QLineEdit(P.S[1]);
    Other->show();
    QTest::mouseClick(P.PC, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(P.PC->ActivePage(), P.S[1]);
    EXPECT_EQ(P.Window.focusWidget(), Other);
}

TEST(FlatPageControl, SheetLifetime)
{
    Pages P(false);
    P.PC->SetActivePageIndex(2);
    delete P.S[2];
    EXPECT_EQ(P.PC->GetPageCount(), 2);
    EXPECT_EQ(P.PC->ActivePage(), P.S[1]);
    EXPECT_EQ(P.Captions(), QStringList({"A", "B"}));
    // The shown sheet can leave its control; the next one comes forward.
    P.S[1]->SetHostControl(nullptr);
    EXPECT_EQ(P.PC->GetPageCount(), 1);
    EXPECT_NE(P.PC->ActivePage(), P.S[1]);
    delete P.S[1];
    // Destroying the control first leaves the sheets without a host.
    auto* PC = new TFlatPageControl;
    auto* S = new TFlatTabSheet(PC);
    PC->SetActivePage(S);
    delete PC;  // deletes the sheet as its child without calling back
}

TEST(FlatPageControl, ShowAndHideEventsAreReportedNotThrown)
{
    Pages P;
    std::vector<QString> Log;
    QString Reported;
    const auto Restore = qScopeGuard(
        [Old = SetApplicationOnException([&](const std::exception& E) { Reported = QString::fromUtf8(E.what()); })] {
            SetApplicationOnException(Old);
        });
    P.S[0]->OnShow = [&](TObject*) { Log.push_back(QStringLiteral("show A")); };
    P.S[0]->OnHide = [&](TObject*) {
        Log.push_back(QStringLiteral("hide A"));
        throw Exception(QStringLiteral("bad"));
    };
    P.PC->SetActivePageIndex(0);
    P.PC->SetActivePageIndex(1);
    P.S[0]->OnShow = nullptr;
    P.S[0]->OnHide = nullptr;
    EXPECT_EQ(Log, (std::vector<QString>{"show A", "hide A"}));
    EXPECT_EQ(Reported, QStringLiteral("bad"));
    EXPECT_EQ(P.PC->ActivePage(), P.S[1]);
}

TEST(FlatPageControl, ImageIndexOfTheSheets)
{
    Pages P(false);
    P.S[0]->SetImageIndex(5);
    P.S[1]->SetTabVisible(false);
    P.S[2]->SetImageIndex(7);
    EXPECT_EQ(P.PC->GetImageIndex(0), 5);
    EXPECT_EQ(P.PC->GetImageIndex(1), 7);
    P.PC->OnGetImageIndex = [](TObject*, int& Index) { Index += 10; };
    EXPECT_EQ(P.PC->GetImageIndex(1), 11);
}

TEST(FlatPageControl, DockedFormBecomesASheet)
{
    Pages P;
    auto* Form = new QWidget;
    Form->setWindowTitle(QStringLiteral("Docked"));
    Form->show();
    TFlatTabSheet* Sheet = P.PC->DockForm(Form);
    ASSERT_NE(Sheet, nullptr);
    EXPECT_EQ(Form->parentWidget(), Sheet);
    EXPECT_EQ(P.PC->ActivePage(), Sheet);
    EXPECT_EQ(P.Captions(), QStringList({"A", "B", "C", "Docked"}));
    EXPECT_EQ(P.PC->DockingSheet(), nullptr);
}

TEST(FlatPageControl, NestedPageControlsPageTheOutermost)
{
    Pages P;
    P.PC->SetActivePageIndex(0);
    auto* Inner = new TFlatPageControl(P.S[0]);
    Inner->setGeometry(0, 0, 200, 150);
    auto* I0 = new TFlatTabSheet(Inner);
    auto* I1 = new TFlatTabSheet(Inner);
    I0->SetCaption(QStringLiteral("i0"));
    I1->SetCaption(QStringLiteral("i1"));
    Inner->SetActivePage(I0);
    Inner->show();
    auto* Edit = new QLineEdit(I0);
    Edit->show();
    Edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Edit);
    QTest::keyClick(Edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(P.PC->ActivePage(), P.S[1]);
    EXPECT_EQ(Inner->ActivePage(), I0);
}
