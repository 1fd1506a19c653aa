// The gesture recogniser as a state machine: sequences of messages in, gesture texts and the
// Handled answers out.
#include "browser/input/MouseGestureManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using M = TInputMessage;

// The button field stays empty because a move changes no button; the default Held says the right
// one is still down, as it is throughout a gesture.
M Move(int X, int Y, Qt::MouseButtons Held = Qt::RightButton)
{
    return M{M::Move, Qt::NoButton, Held, QPoint(X, Y), 0};
}
// Held is the state after the press, so callers include B in it, along with the right button when
// that is already down.
M Press(Qt::MouseButton B, int X, int Y, Qt::MouseButtons Held)
{
    return M{M::Press, B, Held, QPoint(X, Y), 0};
}
// Held lists what is still down after the release: nothing when the right button ends a gesture,
// the right button when another one is clicked during it.
M Release(Qt::MouseButton B, int X, int Y, Qt::MouseButtons Held = Qt::NoButton)
{
    return M{M::Release, B, Held, QPoint(X, Y), 0};
}
M Wheel(int Delta)
{
    return M{M::Wheel, Qt::NoButton, Qt::RightButton, QPoint(0, 0), Delta};
}

// Handled gets one entry per message, in order, while Gestures grows only when the recogniser
// reports one, so the two lengths differ.
struct TRun {
    std::vector<QString> Gestures;
    std::vector<bool> Handled;
};

// The recogniser keeps its state between calls, so a test can send a sequence in parts and change
// settings in between; the record starts empty each time.
TRun Feed(TMouseGestureManager& G, const std::vector<M>& Messages)
{
    TRun R;
    G.OnGesture = [&](TMouseGestureManager*, const QString& Text) { R.Gestures.push_back(Text); };
    for (const M& Msg : Messages) {
        // Reset for each message, so one that the recogniser leaves alone reads as not handled.
        bool Handled = false;
        G.HandleMessage(Msg, Handled);
        R.Handled.push_back(Handled);
    }
    return R;
}

QString Codes(std::initializer_list<char16_t> C)
{
    QString S;
    for (char16_t X : C)
        S.append(QChar(X));
    return S;
}

}  // namespace

TEST(MouseGestureManagerTest, MovementMakesStrokes)
{
    // The moves follow a press at (100, 100). From (105, 100) to (116, 111) is 11 on both axes,
    // and the tie goes to the horizontal. Repeated steps in one direction give a single stroke. In
    // the last case the pointer ends 15 pixels from the press and still makes no stroke, so
    // strokes are not measured from the press point.
    const struct {
        const char* Name;
        std::vector<M> Moves;
        QString Gesture;
    } Cases[] = {
        {"right 30 then down 30", {Move(115, 100), Move(130, 100), Move(130, 115), Move(130, 130)}, Codes({gcRight, gcDown})},
        {"three 11-pixel steps right", {Move(111, 100), Move(122, 100), Move(133, 100), Move(144, 100)}, Codes({gcRight})},
        {"11 right and 11 down is horizontal", {Move(105, 100), Move(116, 111)}, Codes({gcRight})},
        {"up then left", {Move(100, 94), Move(100, 80), Move(85, 80)}, Codes({gcUp, gcLeft})},
        {"steps of at most 10 make nothing", {Move(105, 100), Move(110, 100), Move(115, 100)}, QString()},
    };
    for (const auto& C : Cases) {
        TMouseGestureManager G;
        std::vector<M> Seq{Press(Qt::RightButton, 100, 100, Qt::RightButton)};
        Seq.insert(Seq.end(), C.Moves.begin(), C.Moves.end());
        // The release lies far from the path, yet the expected texts hold no stroke towards it:
        // its position does not count.
        Seq.push_back(Release(Qt::RightButton, 0, 0));
        const TRun R = Feed(G, Seq);
        // One report is due even when no stroke was made, with empty text. The assertion also
        // guards the index below.
        ASSERT_EQ(R.Gestures.size(), 1u) << C.Name;
        EXPECT_EQ(R.Gestures[0], C.Gesture) << C.Name;
        EXPECT_TRUE(R.Handled.front()) << C.Name << ": the press is held back";
        EXPECT_TRUE(R.Handled.back()) << C.Name << ": the release ends the gesture";
        EXPECT_FALSE(G.InGesture() || G.RightDown()) << C.Name;
    }
}

// A click without movement, or with at most 4 pixels of it, starts no gesture: the release
// is not the recogniser's (the window replays the press and the release to the page).
TEST(MouseGestureManagerTest, ShortClickStartsNoGesture)
{
    TMouseGestureManager G;
    // Four pixels on both axes is about 5.7 in a straight line and still starts nothing, so the
    // limit applies to each axis by itself.
    const TRun R = Feed(G, {Press(Qt::RightButton, 100, 100, Qt::RightButton), Move(104, 96), Release(Qt::RightButton, 104, 96)});
    EXPECT_TRUE(R.Gestures.empty());
    EXPECT_EQ(R.Handled, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(G.RightDown());
}

TEST(MouseGestureManagerTest, ClicksDuringAGesture)
{
    const auto LR = Qt::LeftButton | Qt::RightButton;
    // A click or wheel turn is reported at once, without waiting for the right button's release,
    // and its code stands alone: the move to 140 goes 20 pixels right, but the text is just
    // gcWheelUp.
    const struct {
        const char* Name;
        std::vector<M> Clicks;
        std::vector<QString> Gestures;
    } Cases[] = {
        {"left click", {Press(Qt::LeftButton, 120, 100, LR), Release(Qt::LeftButton, 120, 100, Qt::RightButton)}, {Codes({gcLeftClick})}},
        {"wheel click",
         {Press(Qt::MiddleButton, 120, 100, Qt::MiddleButton | Qt::RightButton), Release(Qt::MiddleButton, 120, 100, Qt::RightButton)},
         {Codes({gcWheelClick})}},
        {"side 2 with the right held",
         {Press(Qt::ForwardButton, 120, 100, Qt::ForwardButton | Qt::RightButton), Release(Qt::ForwardButton, 120, 100, Qt::RightButton)},
         {Codes({gcSideR1})}},
        {"side 1 with the right held",
         {Press(Qt::BackButton, 120, 100, Qt::BackButton | Qt::RightButton), Release(Qt::BackButton, 120, 100, Qt::RightButton)},
         {Codes({gcSideL1})}},
        {"wheel up ends it; the release is empty",
         {Move(140, 100), Wheel(120), Release(Qt::RightButton, 0, 0)},
         {Codes({gcWheelUp}), QString()}},
        {"wheel down", {Wheel(-120)}, {Codes({gcWheelDown})}},
    };
    for (const auto& C : Cases) {
        TMouseGestureManager G;
        std::vector<M> Seq{Press(Qt::RightButton, 100, 100, Qt::RightButton), Move(120, 100)};
        Seq.insert(Seq.end(), C.Clicks.begin(), C.Clicks.end());
        const TRun R = Feed(G, Seq);
        EXPECT_EQ(R.Gestures, C.Gestures) << C.Name;
        // Starts after the opening press and move, which all cases share.
        for (size_t I = 2; I < R.Handled.size(); ++I)
            EXPECT_TRUE(R.Handled[I]) << C.Name << " message " << I;
    }
}

// The wheel used while a right press is tracked keeps that press from starting a gesture; a
// vetoed press is not tracked and stays with the page; a disabled recogniser sees nothing.
TEST(MouseGestureManagerTest, VetoesWheelAndDisabling)
{
    TMouseGestureManager G;
    bool Allow = true;
    // Allow is captured by reference, so assigning it later changes the answer without a new
    // handler.
    G.OnRightDown = [&](TMouseGestureManager*, const QPoint&, bool& A) { A = Allow; };
    Feed(G, {Press(Qt::RightButton, 100, 100, Qt::RightButton)});
    G.SetWheelUsed(true);
    // A move of 50 pixels is far past the limit, so the wheel flag alone stops the gesture.
    TRun R = Feed(G, {Move(150, 100), Release(Qt::RightButton, 150, 100)});
    EXPECT_TRUE(R.Gestures.empty());
    EXPECT_FALSE(G.InGesture());

    Allow = false;
    R = Feed(G, {Press(Qt::RightButton, 100, 100, Qt::RightButton), Move(150, 100)});
    EXPECT_EQ(R.Handled, (std::vector<bool>{false, false}));
    EXPECT_FALSE(G.RightDown());

    Allow = true;
    // Here the press is accepted but the start refused, which also drops the tracking: the second
    // move, 50 pixels further, cannot try again.
    G.OnGestureStart = [](TMouseGestureManager*, const QPoint&, bool& A) { A = false; };
    R = Feed(G, {Press(Qt::RightButton, 100, 100, Qt::RightButton), Move(150, 100), Move(200, 100)});
    EXPECT_FALSE(G.InGesture() || G.RightDown());

    // A fresh recogniser without the veto handlers, so the unhandled press comes from the
    // disabling.
    TMouseGestureManager Off;
    Off.SetEnabled(false);
    R = Feed(Off, {Press(Qt::RightButton, 100, 100, Qt::RightButton)});
    EXPECT_EQ(R.Handled, (std::vector<bool>{false}));
}

TEST(MouseGestureManagerTest, NamesOfGestures)
{
    const QString RD = Codes({gcRight, gcDown});
    EXPECT_EQ(TMouseGestureManager::GestureToNames(RD, false), u"→↓"_qs);
    EXPECT_EQ(TMouseGestureManager::GestureToNames(RD, true), u"→,↓"_qs);
    // An unknown code ends the conversion; the gcUp after it is lost.
    EXPECT_EQ(TMouseGestureManager::GestureToNames(Codes({gcLeft, gcUnknown, gcUp}), true), u"←"_qs);
    EXPECT_EQ(TMouseGestureManager::NamesToGesture(u"↑, ↓"_qs), Codes({gcUp, gcDown}));
    EXPECT_EQ(TMouseGestureManager::NamesToGesture(u"SideR1"_qs), Codes({gcSideR1}));
    // One unknown name empties the whole result instead of leaving the part before it.
    EXPECT_EQ(TMouseGestureManager::NamesToGesture(u"↑,Jump"_qs), QString());
    // Names are split at commas, so two joined arrows count as one unknown name; text made without
    // commas does not convert back.
    EXPECT_EQ(TMouseGestureManager::NamesToGesture(u"↑↓"_qs), QString());
    // The arrows lie above 254, the click names' codes below: the editor tells them apart so.
    for (const char16_t* A : {u"↑", u"↓", u"←", u"→"})
        EXPECT_GT(QString::fromUtf16(A).at(0).unicode(), 254);
}
