// The window's input hook during a mouse gesture: one pointer move sent to the page's input
// widget while the right button makes a gesture, through the hook (the recogniser, the trail,
// the status hint when a stroke is added) beside the same move through an application filter
// that only swallows it. Both send the same moves in the same run; the counter Ratio is the
// hook's time over the empty filter's.
#include "browser/input/MainInput.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "bench/PageBenchSupport.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct TInputSetup : TPageBenchBase {
    TInputSetup()
    {
        Main = std::make_unique<TformMain>(Profile.get(), QStringList(), nullptr, QStringLiteral("wlx-bench-input.appinst"));
        Main->show();
        QApplication::setActiveWindow(Main.get());
        Page = Main->Pages().OpenURL(PageURLs(1).first(), nullptr, true);
        Ready = Page && WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument() && Page->focusProxy(); });
        if (Ready) {
            Page->focusProxy()->setFocus();
            WaitUntil([&] { return Page->focusProxy()->hasFocus(); }, 10000);
        }
    }
    void Send(QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Held, QPoint Local)
    {
        QWidget* W = Page->focusProxy();
        QMouseEvent E(Type, QPointF(Local), QPointF(W->mapToGlobal(Local)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(W, &E);
    }
    // A zigzag as a hand draws it: 2 pixels right per move, a 20-pixel jump down or up every
    // 25 moves and back to the left every 200, so a stroke is added now and then.
    QPoint Step(int I) const { return QPoint(300 + (I * 2) % 400, 300 + ((I / 25) & 1) * 20); }
    std::unique_ptr<TformMain> Main;
    TEmbeddedWB* Page = nullptr;
    bool Ready = false;
};

// Made once and kept until the process ends: the window's teardown at exit would come after the
// application object and the engine are gone.
TInputSetup& Setup()
{
    static TInputSetup* S = new TInputSetup;
    return *S;
}

class TSwallowMoves : public QObject {
public:
    bool eventFilter(QObject*, QEvent* Event) override { return Event->type() == QEvent::MouseMove; }
};

// Nanoseconds per move through the empty filter, the hook taken out meanwhile.
double EmptyFilterNs(TInputSetup& S, int Moves)
{
    TMainInput* Hook = TMainInput::Of(*S.Main);
    qApp->removeEventFilter(Hook);
    TSwallowMoves Empty;
    qApp->installEventFilter(&Empty);
    const auto T0 = std::chrono::steady_clock::now();
    for (int I = 0; I < Moves; ++I)
        S.Send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, S.Step(I));
    const auto T1 = std::chrono::steady_clock::now();
    qApp->removeEventFilter(&Empty);
    qApp->installEventFilter(Hook);
    return std::chrono::duration<double, std::nano>(T1 - T0).count() / Moves;
}

void BM_InputHookGestureMove(benchmark::State& State)
{
    TInputSetup& S = Setup();
    if (!S.Ready) {
        State.SkipWithError("the page did not load");
        return;
    }
    // One gesture per round, as long as a hand makes it: the press, a move past the start
    // distance, then the timed moves, then the release (no command is bound to it).
    constexpr int Moves = 200;
    int64_t Count = 0;
    double HookNs = 0;
    for (auto _ : State) {
        S.Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(300, 300));
        S.Send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, QPoint(320, 300));
        if (!TMainInput::Of(*S.Main)->Gestures().InGesture()) {
            State.SkipWithError("no gesture started");
            return;
        }
        const auto T0 = std::chrono::steady_clock::now();
        for (int I = 0; I < Moves; ++I)
            S.Send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, S.Step(I));
        HookNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - T0).count();
        Count += Moves;
        S.Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(300, 300));
    }
    const double PerMove = HookNs / double(Count);
    const double Empty = EmptyFilterNs(S, Moves * 50);
    State.counters["HookNsPerMove"] = PerMove;
    State.counters["EmptyFilterNsPerMove"] = Empty;
    State.counters["Ratio"] = Empty > 0 ? PerMove / Empty : 0;
}

}  // namespace

BENCHMARK(BM_InputHookGestureMove)->Unit(benchmark::kMillisecond)->MinTime(1.0);
