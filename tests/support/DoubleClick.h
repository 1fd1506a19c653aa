#pragma once
// A double click as the window system delivers it: press, release, double click, release.
// QTest's own double click leaves no release between the presses, which an item view takes as
// a drag that has begun, so it never reports the double click.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

inline void DoubleClick(QWidget* Widget, const QPoint& At)
{
    QTest::mouseClick(Widget, Qt::LeftButton, {}, At);
    QMouseEvent Event(QEvent::MouseButtonDblClick, QPointF(At), QPointF(Widget->mapToGlobal(At)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Widget, &Event);
    QTest::mouseRelease(Widget, Qt::LeftButton, {}, At);
}
