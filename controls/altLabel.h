#pragma once
// A label that reports the mouse entering and leaving it (the about box's link line).

#include <QLabel>

#include <functional>

class TaltLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    std::function<void(QObject* Sender)> OnMouseEnter;
    std::function<void(QObject* Sender)> OnMouseLeave;

protected:
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
};
