#pragma once
// Keys typed into the main window as the system hands them over: through its window, to
// whichever widget has the focus, past the window's own key filter.

#include <QTest>
#include <QWidget>
#include <QWindow>

inline void WindowKey(QWidget& Window, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QTest::keyClick(Window.windowHandle(), Key, Modifiers);
    // The test library keeps the modifiers it pressed until a release tells it otherwise.
    if (Modifiers != Qt::NoModifier)
        QTest::keyRelease(Window.windowHandle(), Qt::Key_Shift, Qt::NoModifier);
}

inline void WindowType(QWidget& Window, const QString& Text)
{
    for (const QChar C : Text)
        QTest::keyClick(Window.windowHandle(), C.toLatin1());
}
