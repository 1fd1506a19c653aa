#include "browser/input/MouseGestureManager.h"

#include <QScopeGuard>
#include <cstdlib>

namespace {

struct TElement {
    const char16_t* Name;
    char16_t Code;
};

// The arrows are U+2190..U+2193: the editor tells a click name from strokes by a code below 255.
constexpr TElement Elements[] = {
    {u"↑", gcUp},           {u"↓", gcDown},         {u"←", gcLeft},        {u"→", gcRight},
    {u"LeftClick", gcLeftClick}, {u"WheelClick", gcWheelClick}, {u"WheelUp", gcWheelUp}, {u"WheelDown", gcWheelDown},
    {u"SideL1", gcSideL1},  {u"SideL2", gcSideL2},  {u"SideR1", gcSideR1}, {u"SideR2", gcSideR2},
};

bool IsSide(Qt::MouseButton B)
{
    return B == Qt::BackButton || B == Qt::ForwardButton;
}

}  // namespace

TMouseGestureManager::TMouseGestureManager() = default;

void TMouseGestureManager::SetEnabled(bool Value)
{
    if (!FInGesture)
        FEnabled = Value;
}

void TMouseGestureManager::Reset()
{
    FPendingClick = FRightDown = FInGesture = FWheelUsed = false;
    FLastPoint = QPoint(-1, -1);
}

void TMouseGestureManager::Execute(const QString& Gesture)
{
    const auto Done = qScopeGuard([this] { Reset(); });
    if (OnGesture)
        OnGesture(this, Gesture);
}

void TMouseGestureManager::HandleMessage(const TInputMessage& Message, bool& Handled)
{
    if (!FEnabled || Handled)
        return;
    if (FInGesture) {
        HandleGesture(Message, Handled);
        return;
    }
    if (Message.Kind == TInputMessage::Press && Message.Button == Qt::RightButton && !FRightDown) {
        bool Allow = true;
        FRightDown = true;
        if (OnRightDown)
            OnRightDown(this, Message.Point, Allow);
        FRightDown = Allow;
        if (Allow) {
            FLastPoint = Message.Point;
            Handled = true;
        }
        return;
    }
    if (FRightDown)
        HandleTracking(Message, Handled);
}

void TMouseGestureManager::HandleTracking(const TInputMessage& Message, bool& Handled)
{
    if (Message.Kind == TInputMessage::Release && Message.Button == Qt::RightButton) {
        Reset();
        return;
    }
    if (Message.Kind != TInputMessage::Move || FWheelUsed)
        return;
    if (std::abs(Message.Point.x() - FLastPoint.x()) <= StartDistance &&
        std::abs(Message.Point.y() - FLastPoint.y()) <= StartDistance)
        return;
    FInGesture = true;
    bool Allow = true;
    if (OnGestureStart)
        OnGestureStart(this, Message.Point, Allow);
    if (!Allow) {
        Reset();
        return;
    }
    FGesture.clear();
    FLastPoint = Message.Point;
    Handled = false;
    FRightDown = false;
}

void TMouseGestureManager::HandleGesture(const TInputMessage& Message, bool& Handled)
{
    Handled = true;
    const Qt::MouseButtons Held = Message.Buttons;
    switch (Message.Kind) {
    case TInputMessage::Move:
        StrokeStep(Message.Point);
        return;
    case TInputMessage::Press:
        if (Message.Button == Qt::LeftButton && Held == (Qt::LeftButton | Qt::RightButton))
            FPendingClick = true;
        else if (Message.Button == Qt::MiddleButton && Held == (Qt::MiddleButton | Qt::RightButton))
            FPendingClick = true;
        else if (IsSide(Message.Button)) {
            FPendingClick = true;
            Handled = Held.testFlag(Qt::RightButton);
        }
        return;
    case TInputMessage::Release:
        if (Message.Button == Qt::LeftButton || Message.Button == Qt::MiddleButton) {
            if (FPendingClick) {
                FPendingClick = false;
                Execute(QString(QChar(Message.Button == Qt::LeftButton ? gcLeftClick : gcWheelClick)));
            }
        } else if (Message.Button == Qt::RightButton) {
            Execute(!FGesture.isEmpty() && Held == Qt::NoButton ? FGesture : QString());
        } else if (IsSide(Message.Button) && FPendingClick) {
            FPendingClick = false;
            const bool Right = Held.testFlag(Qt::RightButton);
            const char16_t Code = Message.Button == Qt::BackButton ? (Right ? gcSideL1 : gcSideL2)
                                                                   : (Right ? gcSideR1 : gcSideR2);
            Execute(QString(QChar(Code)));
        }
        return;
    case TInputMessage::Wheel:
        Execute(QString(QChar(Message.WheelDelta > 0 ? gcWheelUp : gcWheelDown)));
        // The right release that follows is still swallowed; it ends with an empty gesture,
        // not with the strokes made before the wheel.
        FGesture.clear();
        FInGesture = true;
        return;
    case TInputMessage::DoubleClick:
        return;
    case TInputMessage::Other:
        Handled = false;
        return;
    }
}

void TMouseGestureManager::StrokeStep(const QPoint& Point)
{
    const int Dx = std::abs(Point.x() - FLastPoint.x());
    const int Dy = std::abs(Point.y() - FLastPoint.y());
    if (Dx <= Step && Dy <= Step)
        return;
    char16_t Code;
    if (Dy / (Dx + 0.001) >= 1)
        Code = Point.y() > FLastPoint.y() ? gcDown : gcUp;
    else
        Code = Point.x() > FLastPoint.x() ? gcRight : gcLeft;
    // A scribble of hundreds of strokes is no one's gesture; its text stays bounded.
    if ((FGesture.isEmpty() || FGesture.back().unicode() != Code) && FGesture.size() < MaxLength) {
        FGesture.append(QChar(Code));
        if (OnStroke)
            OnStroke(this, Code);
        if (OnGestureChange)
            OnGestureChange(this, FGesture);
    }
    FLastPoint = Point;
}

char16_t TMouseGestureManager::CodeOfName(const QString& Name)
{
    for (const TElement& E : Elements)
        if (Name == QStringView(E.Name))
            return E.Code;
    return gcUnknown;
}

QString TMouseGestureManager::GestureToNames(const QString& Gesture, bool WithComma)
{
    QStringList Names;
    for (QChar C : Gesture) {
        const TElement* Found = nullptr;
        for (const TElement& E : Elements)
            if (E.Code == C.unicode())
                Found = &E;
        if (!Found)
            break;
        Names.append(QString::fromUtf16(Found->Name));
    }
    return Names.join(WithComma ? QStringLiteral(",") : QString());
}

QString TMouseGestureManager::NamesToGesture(const QString& Text)
{
    QString Gesture;
    for (const QString& Name : Text.split(u',')) {
        const char16_t Code = CodeOfName(Name.trimmed());
        if (Code == gcUnknown)
            return QString();
        Gesture.append(QChar(Code));
    }
    return Gesture;
}
