/*
 * Sends a label synthetic enter and leave events and checks that its two callbacks run once each,
 * in that order.
 */
#include "controls/altLabel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>

TEST(altLabel, EnterAndLeaveEvents)
{
    TaltLabel L(QStringLiteral("https://example.invalid/"));
    QStringList Seen;
    // A sender other than the label itself is recorded as "?", which fails the list comparison
    // below.
    L.OnMouseEnter = [&](QObject* S) { Seen << (S == &L ? QStringLiteral("enter") : QStringLiteral("?")); };
    L.OnMouseLeave = [&](QObject* S) { Seen << (S == &L ? QStringLiteral("leave") : QStringLiteral("?")); };
    QEnterEvent Enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&L, &Enter);
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(&L, &Leave);
    EXPECT_EQ(Seen, (QStringList{QStringLiteral("enter"), QStringLiteral("leave")}));
}
