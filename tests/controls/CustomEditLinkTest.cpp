// Cell editors on a two-column view: Enter ends once, Esc cancels, Tab stays in the editor,
// focus loss takes the value once, the memo's size and grip.
#include "controls/CustomEditLink.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

namespace {

// Opens cell editors over a small shown tree view and drives them with key, mouse and focus
// events. Start hooks up the handler, then calls Prepare and Begin in that order; from there a
// test acts on the edit control itself. NewValues tells how often an edit delivered a value and
// Last what it was, so a double or missing report shows up as a wrong count. Each link is a local
// of its test and is gone before the view and the model.
struct CustomEditLink : ::testing::Test {
    // Declared before the view so that it is destroyed after it; the view never points to a dead
    // model.
    QStandardItemModel Model{3, 2};
    QTreeView View;
    QLineEdit Elsewhere;
    int NewValues = 0;
    QVariant Last;

    void SetUp() override
    {
        for (int R = 0; R < 3; ++R) {
            Model.setItem(R, 0, new QStandardItem(QString::number(R)));
            Model.setItem(R, 1, new QStandardItem(QStringLiteral("v%1").arg(R)));
        }
        View.setModel(&Model);
        View.resize(300, 200);
        View.show();
        View.activateWindow();
        // Focus works only in an active window. If this fails, the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&View));
    }
    template <class L>
    void Start(L& Link, int Row, int Column)
    {
        Link.OnNewValue = [this](TCustomEditLink* Sender, const QModelIndex&, int, QWidget*) {
            ++NewValues;
            // A combo box matches none of these casts: NewValues still counts it, but Last keeps
            // its former value.
            if (auto* S = qobject_cast<QSpinBox*>(Sender->EditControl()))
                Last = S->value();
            else if (auto* E = qobject_cast<QLineEdit*>(Sender->EditControl()))
                Last = E->text();
            else if (auto* M = qobject_cast<QPlainTextEdit*>(Sender->EditControl()))
                Last = M->toPlainText();
        };
        ASSERT_TRUE(Link.Prepare(&View, Model.index(Row, Column)));
        ASSERT_TRUE(Link.Begin());
        QApplication::processEvents();
    }
};

TEST_F(CustomEditLink, EnterInASpinCellEndsOnce)
{
    TSpinEditLink Link;
    Start(Link, 0, 1);
    QWidget* E = Link.EditControl();
    E->setFocus();
    // Without clearing, the typed digits would join whatever text the editor started with.
    static_cast<QSpinBox*>(E)->clear();
    QTest::keyClicks(E, "12");
    QTest::keyClick(E, Qt::Key_Return);
    EXPECT_EQ(NewValues, 1);
    EXPECT_EQ(Last.toInt(), 12);
    EXPECT_FALSE(E->isVisible());
    // The key goes straight to the editor although it is hidden by now; an edit that has ended
    // must not report again.
    QTest::keyClick(E, Qt::Key_Return);
    EXPECT_EQ(NewValues, 1);
}

TEST_F(CustomEditLink, EscCancelsAndTabStaysInTheEditor)
{
    TEditEditLink Link;
    int Cancelled = 0;
    Link.OnCancelled = [&](TCustomEditLink*) { ++Cancelled; };
    Start(Link, 1, 1);
    QWidget* E = Link.EditControl();
    // In a plain line edit Tab would hand the focus to the next widget, and that focus loss would
    // end the edit.
    QTest::keyClick(E, Qt::Key_Tab);
    EXPECT_TRUE(E->hasFocus());
    EXPECT_TRUE(E->isVisible());
    EXPECT_EQ(NewValues, 0);
    // Up and Down move the caret like Left and Right.
    static_cast<QLineEdit*>(E)->setText("abc");
    static_cast<QLineEdit*>(E)->setCursorPosition(3);
    QTest::keyClick(E, Qt::Key_Up);
    EXPECT_EQ(static_cast<QLineEdit*>(E)->cursorPosition(), 2);
    QTest::keyClick(E, Qt::Key_Escape);
    EXPECT_EQ(Cancelled, 1);
    EXPECT_EQ(NewValues, 0);
    EXPECT_EQ(Model.index(1, 1).data().toString(), "v1");
}

TEST_F(CustomEditLink, FocusLossTakesTheValueOnce)
{
    TEditEditLink Link;
    Start(Link, 2, 1);
    auto* E = static_cast<QLineEdit*>(Link.EditControl());
    E->setText("typed");
    Elsewhere.show();
    Elsewhere.activateWindow();
    // Switches the active window inside the application at once, without relying on a window
    // manager.
    QApplication::setActiveWindow(&Elsewhere);
    Elsewhere.setFocus();
    QApplication::processEvents();
    // A second focus change after the edit has ended: it must not deliver the value again.
    View.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(NewValues, 1);
    EXPECT_EQ(Last.toString(), "typed");

    // Without a handler the value goes into the model.
    TEditEditLink Plain;
    ASSERT_TRUE(Plain.Prepare(&View, Model.index(0, 1)));
    Plain.Begin();
    static_cast<QLineEdit*>(Plain.EditControl())->setText("written");
    // Key_Enter is the keypad's key and Key_Return the main one; both end an edit.
    QTest::keyClick(Plain.EditControl(), Qt::Key_Enter);
    EXPECT_EQ(Model.index(0, 1).data().toString(), "written");
}

TEST_F(CustomEditLink, MemoTakesNewlinesAndItsGripKeepsAMinimum)
{
    TMemoEditLink Link;
    Start(Link, 0, 1);
    auto* M = static_cast<TGripMemo*>(Link.EditControl());
    const QRect Cell = View.visualRect(Model.index(0, 1));
    EXPECT_EQ(M->height(), Cell.height() * 2);
    // With Ctrl held, Return does not finish the edit, so nothing is reported and the memo stays
    // open.
    QTest::keyClick(M, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(NewValues, 0);
    EXPECT_TRUE(M->isVisible());

    // The grip sits one pixel in from the corner; dragging it far up-left stops at 16 x 16.
    M->resize(120, 80);
    TSizeGrip* G = M->Grip();
    // QRect::right() is left + width - 1, so a memo 120 wide has its last column at 119 and the
    // grip must end at 118.
    EXPECT_EQ(G->geometry().right(), M->width() - 2);
    EXPECT_EQ(G->geometry().bottom(), M->height() - 2);
    QTest::mousePress(G, Qt::LeftButton, {}, QPoint(2, 2));
    // Made by hand to carry both the held left button and a global point far outside. Taken
    // literally, the drag of 502 pixels would leave a width of 120 - 502 = -382.
    QMouseEvent Move(QEvent::MouseMove, QPointF(2, 2), G->mapToGlobal(QPointF(-500, -500)), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(G, &Move);
    EXPECT_EQ(M->size(), QSize(16, 16));
    QTest::mouseRelease(G, Qt::LeftButton);

    Link.PreferredWidth = 90;
    Link.PreferredHeight = 1000;  // clipped to the view's client area
    // The view is only 200 high, so a height of 1000 cannot fit from any row; the memo has to stay
    // inside at the top as well as at the bottom.
    Link.SetBounds(View.visualRect(Model.index(2, 1)));
    EXPECT_EQ(M->width(), 90);
    EXPECT_LE(M->geometry().bottom(), View.viewport()->rect().bottom());
    EXPECT_GE(M->geometry().top(), 0);
}

TEST_F(CustomEditLink, OpenComboListKeepsEsc)
{
    TComboEditLink Link({"a", "b"});
    int Cancelled = 0;
    Link.OnCancelled = [&](TCustomEditLink*) { ++Cancelled; };
    Start(Link, 0, 1);
    auto* C = static_cast<QComboBox*>(Link.EditControl());
    C->showPopup();
    QApplication::processEvents();
    // The key goes to the open list, which closes without ending the edit. Only the next Esc, sent
    // to the combo box itself, cancels.
    QTest::keyClick(C->view(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(Cancelled, 0);
    EXPECT_EQ(NewValues, 0);
    C->setFocus();
    QTest::keyClick(C, Qt::Key_Escape);
    EXPECT_EQ(Cancelled, 1);
    EXPECT_EQ(TCustomEditLink::EditorName("TComboEditLink"), "Combo");
}

} // namespace
