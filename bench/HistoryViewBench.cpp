// The side bar's history view with a history of 100,000 entries over 15 days: filling the view
// from the list and showing it, then expanding every day and scrolling from the top to the end
// page by page, painting each page. Beside it a QStandardItemModel holding the same rows (a
// parent per day, six text columns per entry) in a plain QTreeView does the same work. The
// resident memory of each side is measured in a process of its own (bench/ChildMeasure.h):
// the growth from building the rows to the end of the scroll.

#include "bench/ChildMeasure.h"
#include "RUV/RuvDateTime.h"
#include "bookmarks/HistoryLists.h"
#include "browser/frame/HistoryView.h"
#include "platform/VirtualTree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <malloc.h>
#include <memory>

namespace {

// Compares two ways of showing one long history in a tree. TOurs and TBaseline offer the same two
// calls, Show and Tree, so each template runs its steps unchanged over either side. MakeHistory
// supplies the records, Show fills a side and brings it on screen, and the scroll runs go on
// through expandAll to PaintToEnd. MeasureResident takes the same path between memory readings; it
// is registered under a name during static initialisation, and Resident later asks for the figures
// by that name, so the two strings must stay equal.
constexpr int kEntries = 100000;
constexpr int kDays = 15;
constexpr double MiB = 1024.0 * 1024.0;

std::unique_ptr<TBrowserHistoryList> MakeHistory()
{
    auto List = std::make_unique<TBrowserHistoryList>();
    const TDateTime Today = std::floor(Now());
    for (int I = 0; I < kEntries; ++I) {
        auto Rec = std::make_unique<TBrowserHistoryRec>();
        Rec->URL = QStringLiteral("http://127.0.0.1/page/%1").arg(I, 6, 10, QLatin1Char('0'));
        Rec->Title = QStringLiteral("ページ %1").arg(I);
        // The whole part of LastVisit is the day, the fraction the time of day. Entry 31 falls on
        // yesterday (31 % 15 = 1) at 0.031 of a day; the fraction stays at or below 0.999, so no
        // entry slips into the next day.
        Rec->LastVisit = Today - (I % kDays) + double(I % 1000) / 1000.0;
        Rec->FirstVisit = Rec->LastVisit - 1;
        Rec->VisitCount = 1 + I % 7;
        List->Add(std::move(Rec));
    }
    return List;
}

void PaintToEnd(QTreeView* View)
{
    QImage Canvas(View->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* Bar = View->verticalScrollBar();
    // The bar clamps a value beyond its maximum, and the end is tested only after painting, so a
    // last partial page is drawn too: with a step of 30 and a maximum of 70 the positions are 0,
    // 30, 60 and 70. A maximum of 0 still gives one painted page.
    for (int V = 0;; V += Bar->pageStep()) {
        Bar->setValue(V);
        View->viewport()->render(&Canvas);
        if (V >= Bar->maximum())
            break;
    }
}

// Ours: the history view over the list.
struct TOurs {
    QWidget Page;
    // Declared after Page, so it is destroyed first, while the page it was built on still exists.
    std::unique_ptr<THistoryView> View;
    void Show(TBrowserHistoryList* List)
    {
        Page.resize(400, 600);
        new QVBoxLayout(&Page);
        View = std::make_unique<THistoryView>(&Page);
        View->Fill(List);
        Page.show();
        // Handles the events that showing the page left pending, so that their cost falls inside
        // the timed part.
        QCoreApplication::processEvents();
    }
    QTreeView* Tree() const { return View->View(); }
};

// The baseline: the same rows in Qt's own item model.
struct TBaseline {
    QStandardItemModel Model;
    QTreeView View;
    void Show(TBrowserHistoryList* List)
    {
        Model.setColumnCount(6);
        // Index 0 is today, index 14 the oldest day. The model owns the items once they are
        // appended; these pointers only find the parent for each entry.
        std::vector<QStandardItem*> Days(kDays, nullptr);
        const TDateTime Today = std::floor(Now());
        for (int D = 0; D < kDays; ++D) {
            Days[size_t(D)] = new QStandardItem(THistoryView::DayOf(Today - D).toString(Qt::ISODate));
            Model.appendRow(Days[size_t(D)]);
        }
        for (int I = 0; I < List->Count(); ++I) {
            const TBrowserHistoryRec& Rec = *List->GetItem(I);
            QList<QStandardItem*> Row;
            for (int C = 0; C < 6; ++C)
                Row.append(new QStandardItem(THistoryView::CellText(Rec, C)));
            const int Day = int(Today - std::floor(Rec.LastVisit));
            // If midnight passes between making the list and this loop, Today is one day later and
            // the oldest entries give 15; the clamp keeps them in the last day instead of indexing
            // past the vector.
            Days[size_t(std::clamp(Day, 0, kDays - 1))]->appendRow(Row);
        }
        View.setUniformRowHeights(true);
        View.setModel(&Model);
        View.resize(400, 600);
        View.show();
        View.expand(Model.index(0, 0));
        QCoreApplication::processEvents();
    }
    QTreeView* Tree() { return &View; }
};

template <class Side>
void BM_HistoryViewShow(benchmark::State& State)
{
    auto List = MakeHistory();
    for (auto _ : State) {
        auto S = std::make_unique<Side>();
        S->Show(List.get());
        benchmark::DoNotOptimize(S->Tree()->model()->rowCount());
        // Destroying the side is kept out of the time.
        State.PauseTiming();
        S.reset();
        State.ResumeTiming();
    }
}

template <class Side>
void BM_HistoryViewShowAndScrollToEnd(benchmark::State& State)
{
    auto List = MakeHistory();
    for (auto _ : State) {
        auto S = std::make_unique<Side>();
        S->Show(List.get());
        S->Tree()->expandAll();
        // Lets the layout after expandAll settle, so that PaintToEnd finds a scroll range that
        // covers the opened days.
        QCoreApplication::processEvents();
        PaintToEnd(S->Tree());
        State.PauseTiming();
        S.reset();
        State.ResumeTiming();
    }
}

template <class Side>
TChildFigures MeasureResident()
{
    TChildFigures F;
    auto List = MakeHistory();
    // Hands freed heap pages back first; otherwise the rows could reuse them and the growth would
    // read too low.
    malloc_trim(0);
    const bool CanReset = ResetPeak();
    const int64_t Before = StatusBytes("VmRSS:");
    auto S = std::make_unique<Side>();
    S->Show(List.get());
    const int64_t Shown = StatusBytes("VmRSS:");
    S->Tree()->expandAll();
    QCoreApplication::processEvents();
    PaintToEnd(S->Tree());
    const int64_t High = StatusBytes("VmHWM:");
    // A negative reading marks a failure. Values is filled regardless, so a caller must look at
    // Error first, as Resident does.
    if (!CanReset || Before < 0 || Shown < 0 || High < 0)
        F.Error = QStringLiteral("no resident size");
    F.Values = {{"ShownMiB", double(Shown - Before) / MiB}, {"PeakGrowthMiB", double(High - Before) / MiB}};
    return F;
}

[[maybe_unused]] const bool OursRegistered = RegisterChildMeasure("history-view-resident", &MeasureResident<TOurs>);
[[maybe_unused]] const bool BaselineRegistered =
    RegisterChildMeasure("history-view-resident-baseline", &MeasureResident<TBaseline>);

void Resident(benchmark::State& State, const char* Name)
{
    for (auto _ : State) {
        const TChildFigures F = MeasureInChild(Name);
        if (!F.Error.isEmpty()) {
            State.SkipWithError(F.Error.toStdString().c_str());
            return;
        }
        for (const auto& [K, V] : F.Values)
            State.counters[K] = V;
    }
}
void BM_HistoryViewResident(benchmark::State& State) { Resident(State, "history-view-resident"); }
void BM_HistoryViewResidentBaseline(benchmark::State& State) { Resident(State, "history-view-resident-baseline"); }

}  // namespace

BENCHMARK_TEMPLATE(BM_HistoryViewShow, TOurs)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_TEMPLATE(BM_HistoryViewShow, TBaseline)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_TEMPLATE(BM_HistoryViewShowAndScrollToEnd, TOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_HistoryViewShowAndScrollToEnd, TBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistoryViewResident)->Iterations(1);
BENCHMARK(BM_HistoryViewResidentBaseline)->Iterations(1);
