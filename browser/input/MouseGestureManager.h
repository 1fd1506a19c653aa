#pragma once
// The recogniser of mouse gestures made with the right button held. It is fed every pointer
// and button message the main window's input hook sees (last, after the hook's own rules),
// turns pointer movement into a string of direction codes, adds the clicks made while the
// right button is held, and reports the finished gesture. It holds no widget: the window
// grabs the mouse and shows the hint through the events.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

// Element codes of a gesture text, one character each; 1 stands for an unknown name.
enum TGestureCode : char16_t {
    gcUnknown = 1,
    gcUp = 2,
    gcDown = 3,
    gcLeft = 4,
    gcRight = 5,
    gcLeftClick = 6,
    gcWheelClick = 7,
    gcWheelUp = 8,
    gcWheelDown = 9,
    gcSideL1 = 10,
    gcSideL2 = 11,
    gcSideR1 = 12,
    gcSideR2 = 13,
};

// One input message as the recogniser reads it. Point is in screen coordinates; Buttons are
// those held after the message (as Qt reports them).
struct TInputMessage {
    enum TKind { Other, Move, Press, Release, DoubleClick, Wheel };
    TKind Kind = Other;
    Qt::MouseButton Button = Qt::NoButton;
    Qt::MouseButtons Buttons;
    QPoint Point;
    int WheelDelta = 0;
};

class TMouseGestureManager {
public:
    using TPointEvent = std::function<void(TMouseGestureManager* Sender, const QPoint& Point, bool& Allow)>;
    using TGestureEvent = std::function<void(TMouseGestureManager* Sender, const QString& Gesture)>;

    TMouseGestureManager();

    void HandleMessage(const TInputMessage& Message, bool& Handled);
    void Reset();
    // Fires OnGesture with Gesture, then resets (also when the event raises).
    void Execute(const QString& Gesture);

    // A change is ignored while a gesture is in progress.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    // A right press is being tracked (no gesture yet) / a gesture is in progress.
    bool RightDown() const { return FRightDown; }
    bool InGesture() const { return FInGesture; }
    // Set while the wheel turns during a tracked right press: that press starts no gesture.
    void SetWheelUsed(bool Value) { FWheelUsed = Value; }
    const QString& Gesture() const { return FGesture; }

    // Each code's name, joined with "," when WithComma; an unnamed code ends the text.
    static QString GestureToNames(const QString& Gesture, bool WithComma);
    // Names separated by "," (trimmed); one name outside the table makes the result empty.
    static QString NamesToGesture(const QString& Text);
    // The code of one element name; gcUnknown for a name outside the table.
    static char16_t CodeOfName(const QString& Name);

    static constexpr int Step = 10;
    static constexpr int StartDistance = 4;
    static constexpr int MaxLength = 256;

    TPointEvent OnRightDown;
    TPointEvent OnGestureStart;
    std::function<void(TMouseGestureManager* Sender, char16_t Code)> OnStroke;
    TGestureEvent OnGestureChange;
    TGestureEvent OnGesture;

private:
    void HandleTracking(const TInputMessage& Message, bool& Handled);
    void HandleGesture(const TInputMessage& Message, bool& Handled);
    void StrokeStep(const QPoint& Point);

    bool FEnabled = true;
    bool FPendingClick = false;
    bool FRightDown = false;
    bool FInGesture = false;
    bool FWheelUsed = false;
    QPoint FLastPoint{-1, -1};
    QString FGesture;
};
