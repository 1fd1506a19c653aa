/*
 * Runs the base label's handling first, then calls the matching callback, if set, with the label
 * as sender; standard exceptions go to ApplicationHandleException instead of into Qt's event loop.
 */
#include "controls/altLabel.h"
#include "platform/AppException.h"

void TaltLabel::enterEvent(QEnterEvent* Event)
{
    QLabel::enterEvent(Event);
    try {
        if (OnMouseEnter)
            OnMouseEnter(this);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

void TaltLabel::leaveEvent(QEvent* Event)
{
    QLabel::leaveEvent(Event);
    try {
        if (OnMouseLeave)
            OnMouseLeave(this);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}
