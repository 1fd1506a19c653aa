#include "browser/address/IEAddress.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void Mouse(QWidget* W, QEvent::Type Type, QPoint At)
{
    QMouseEvent E(Type, QPointF(At), QPointF(W->mapToGlobal(At)), Qt::LeftButton,
                  Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &E);
}

}  // namespace

// Enter in the closed box lists the text and reports the key; Down opens the list, Up does
// nothing there.
TEST(IEAddressTest, ClosedListKeys)
{
    TIEAddress Box;
    Box.show();
    std::vector<int> Keys;
    int Updates = 0;
    Box.OnKeyDown = [&](TIEAddress*, int Key, Qt::KeyboardModifiers) { Keys.push_back(Key); };
    Box.OnUpdateItems = [&](TIEAddress*) { ++Updates; };
    QTest::keyClicks(Box.lineEdit(), QStringLiteral(" typed.example "));
    QTest::keyClick(Box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Keys, std::vector<int>{Qt::Key_Return});
    EXPECT_EQ(Updates, 1);
    EXPECT_EQ(Box.Items(), QStringList{QStringLiteral("typed.example")});
    EXPECT_EQ(Box.ChosenAddress(), QStringLiteral(" typed.example "));
    QTest::keyClick(Box.lineEdit(), Qt::Key_Up);
    EXPECT_FALSE(Box.view()->isVisible());
    QTest::keyClick(Box.lineEdit(), Qt::Key_Down);
    EXPECT_TRUE(Box.view()->isVisible());
    Box.hidePopup();
    EXPECT_EQ(Keys.size(), 1u);
    // A row chosen in the list fills the box, reports it and leaves no row current (a current
    // row would show its icon beside the box's own).
    QString Selected;
    Box.OnUrlSelected = [&](TIEAddress*, const QString& U) { Selected = U; };
    Box.setEditText(QString());
    Box.activated(0);
    EXPECT_EQ(Selected, QStringLiteral("typed.example"));
    EXPECT_EQ(Box.currentText(), QStringLiteral("typed.example"));
    EXPECT_EQ(Box.currentIndex(), -1);
    EXPECT_EQ(Keys.size(), 1u);
}

// The icon starts a drag once the pointer moved farther than the drag distance, once per press;
// a double click on it is reported.
TEST(IEAddressTest, IconDragAndDoubleClick)
{
    const int Saved = QApplication::startDragDistance();
    QApplication::setStartDragDistance(5);
    TIEAddress Box;
    Box.show();
    int Drags = 0, Doubles = 0;
    Box.OnIconDragging = [&](TIEAddress*) { ++Drags; };
    Box.OnIconDblClick = [&](TIEAddress*) { ++Doubles; };
    QWidget* Icon = Box.IconWidget();
    ASSERT_NE(Icon, nullptr);
    const QPoint P(4, 4);
    Mouse(Icon, QEvent::MouseButtonPress, P);
    Mouse(Icon, QEvent::MouseMove, P + QPoint(2, 0));
    EXPECT_EQ(Drags, 0);
    Mouse(Icon, QEvent::MouseMove, P + QPoint(0, 6));
    Mouse(Icon, QEvent::MouseMove, P + QPoint(0, 12));
    EXPECT_EQ(Drags, 1);
    Mouse(Icon, QEvent::MouseButtonRelease, P);
    Mouse(Icon, QEvent::MouseMove, P + QPoint(9, 9));
    EXPECT_EQ(Drags, 1);
    Mouse(Icon, QEvent::MouseButtonDblClick, P);
    EXPECT_EQ(Doubles, 1);
    QApplication::setStartDragDistance(Saved);
}

// The icon follows the text: a special folder, a folder, a file, a web address (never looked up
// on disk).
TEST(IEAddressTest, IconFollowsTheText)
{
    const QIcon Page = TIEAddress::IconOf(QStringLiteral("http://example.org/"));
    EXPECT_FALSE(Page.isNull());
    EXPECT_EQ(TIEAddress::IconOf(QStringLiteral("/etc/passwd.nothing")).cacheKey(), Page.cacheKey());
    EXPECT_EQ(TIEAddress::IconOf(QStringLiteral("http:/tmp")).cacheKey(), Page.cacheKey());
    EXPECT_NE(TIEAddress::IconOf(QStringLiteral("/tmp")).cacheKey(), Page.cacheKey());
    EXPECT_NE(TIEAddress::IconOf(QStringLiteral("My Computer")).cacheKey(), Page.cacheKey());
}
