// The bookmark editor on 100,000 bookmarks in 1,000 folders: opening it on the tree, expanding
// every folder, sorting by name and going back to the stored order (the third click on the
// header). Beside it a QStandardItemModel holding the same rows (seven text columns) in a plain
// QTreeView is filled, expanded, sorted by the first column and sorted back by a hidden column
// of the stored positions. The resident memory of each side is measured in a process of its own
// (bench/ChildMeasure.h): the growth from before the view to the end of the work.

#include "bench/ChildMeasure.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "support/QuietBookmarkEditorHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <malloc.h>
#include <memory>

namespace {

// Both contenders are structs with the same two calls, Run for the work and Unbind for letting go
// of the menu, so one template times either and another measures either one's memory. MakeMenu
// supplies identical input to both. The memory routines are registered by name at static
// initialization, and the Resident benchmarks ask for them by that name in a child process. The
// menu has to outlive the side that was run on it, so each routine unbinds first.
constexpr int kFolders = 1000;
constexpr int kPerFolder = 100;
constexpr double MiB = 1024.0 * 1024.0;

// Names in a scrambled order, so the sort has work to do.
QString NameOf(int I)
{
    // 7919 shares no factor with 100,000, so the numbers 0 to 99,999 each come up once: I = 1
    // gives 007919, I = 13 gives 102947 % 100000 = 002947. The padding to six digits makes text
    // order agree with number order. The largest product, 99,999 * 7919, still fits an int.
    return QStringLiteral("ブックマーク %1").arg((I * 7919) % (kFolders * kPerFolder), 6, 10, QLatin1Char('0'));
}

std::unique_ptr<TTBBookmarkMenu> MakeMenu()
{
    auto Menu = std::make_unique<TTBBookmarkMenu>();
    TBookmarkMenuTree* T = Menu->GetTree();
    for (int F = 0; F < kFolders; ++F) {
        auto* Folder = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
        Folder->SetCaption(QStringLiteral("フォルダ %1").arg((F * 31) % kFolders));
        // Stored closed, so that expandAll has every folder left to open.
        Folder->Expanded = false;
        for (int I = 0; I < kPerFolder; ++I) {
            auto* Item = static_cast<TBookmarkItemNode*>(T->AddNode(Folder, amAddChildLast, ntItem));
            // Numbered across all folders, so no two bookmarks share a name or an address: folder
            // 2, item 5 is 205.
            const int N = F * kPerFolder + I;
            Item->SetCaption(NameOf(N));
            Item->Href = QStringLiteral("http://127.0.0.1/page/%1").arg(N);
            Item->VisitCount = N % 17;
        }
    }
    return Menu;
}

struct TOurs {
    // Declared before Editor, which holds its address, so it is destroyed after it.
    TQuietBookmarkEditorHost Host;
    std::unique_ptr<TformBookmarkEdit> Editor;
    void Run(TTBBookmarkMenu* Menu)
    {
        Editor = std::make_unique<TformBookmarkEdit>(&Host);
        Editor->resize(800, 600);
        Editor->ShowEditor(Menu);
        QCoreApplication::processEvents();
        Editor->vtBookmark->expandAll();
        QCoreApplication::processEvents();
        for (int Click = 0; Click < 3; ++Click) {
            Editor->HeaderClick(0, false);
            // Opens every folder again after the first sort, so the two later clicks work on a
            // fully expanded tree.
            if (Click == 0)
                Editor->vtBookmark->expandAll();
            QCoreApplication::processEvents();
        }
    }
    void Unbind() { Editor.reset(); }
};

// Copies the menu's texts into items of its own and keeps no pointer into the menu, which is why
// Unbind has nothing to do.
struct TBaseline {
    QStandardItemModel Model;
    QTreeView View;
    void Run(TTBBookmarkMenu* Menu)
    {
        Model.setColumnCount(8);
        TBookmarkMenuTree* T = Menu->GetTree();
        TCustomNode* Root = T->Root();
        for (int F = 0; F < Root->ChildCount(); ++F) {
            auto* Folder = static_cast<TBaseBookmarkNode*>(Root->Children(F));
            QList<QStandardItem*> FolderRow{new QStandardItem(Folder->GetCaption())};
            for (int C = 1; C < 7; ++C)
                FolderRow.append(new QStandardItem());
            FolderRow.append(new QStandardItem());
            // The position is stored as an int, not as text, so that 10 sorts after 9. Bookmarks
            // count from 0 within their own folder, which is enough because the model sorts each
            // parent's children separately.
            FolderRow[7]->setData(F, Qt::DisplayRole);
            for (int I = 0; I < Folder->ChildCount(); ++I) {
                auto* Item = static_cast<TBookmarkItemNode*>(Folder->Children(I));
                QList<QStandardItem*> Row{new QStandardItem(Item->GetCaption()), new QStandardItem(Item->Href),
                                          new QStandardItem(),                     new QStandardItem(),
                                          new QStandardItem(),                     new QStandardItem(QString::number(Item->VisitCount)),
                                          new QStandardItem(Item->Desc),           new QStandardItem()};
                Row[7]->setData(I, Qt::DisplayRole);
                FolderRow.front()->appendRow(Row);
            }
            Model.appendRow(FolderRow);
        }
        View.setUniformRowHeights(true);
        // Attached only once the model is full, so the view handles no insertions row by row.
        View.setModel(&Model);
        View.setColumnHidden(7, true);
        View.resize(800, 600);
        View.show();
        QCoreApplication::processEvents();
        View.expandAll();
        QCoreApplication::processEvents();
        Model.setSortRole(Qt::DisplayRole);
        Model.sort(0, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        Model.sort(0, Qt::DescendingOrder);
        QCoreApplication::processEvents();
        Model.sort(7, Qt::AscendingOrder);
        QCoreApplication::processEvents();
    }
    void Unbind() {}
};

template <class Side>
void BM_BookmarkEditorOpenExpandSort(benchmark::State& State)
{
    for (auto _ : State) {
        State.PauseTiming();
        auto Menu = MakeMenu();
        auto S = std::make_unique<Side>();
        State.ResumeTiming();
        S->Run(Menu.get());
        State.PauseTiming();
        // The editor goes while its menu still exists; all the teardown stays outside the timing.
        S->Unbind();
        S.reset();
        Menu.reset();
        State.ResumeTiming();
    }
}

template <class Side>
TChildFigures MeasureResident()
{
    TChildFigures F;
    auto Menu = MakeMenu();
    // Gives freed heap back first; otherwise the view could fill pages already counted in Before
    // and its growth would read too small.
    malloc_trim(0);
    const bool CanReset = ResetPeak();
    const int64_t Before = StatusBytes("VmRSS:");
    auto S = std::make_unique<Side>();
    S->Run(Menu.get());
    const int64_t After = StatusBytes("VmRSS:");
    const int64_t High = StatusBytes("VmHWM:");
    if (!CanReset || Before < 0 || After < 0 || High < 0)
        F.Error = QStringLiteral("no resident size");
    // With 60 MiB before, 150 after and a peak of 170, this gives 90 and 110. On an error the
    // values are still filled in, so callers check Error first.
    F.Values = {{"ResidentMiB", double(After - Before) / MiB}, {"PeakGrowthMiB", double(High - Before) / MiB}};
    S->Unbind();
    return F;
}

// The initializer runs before main, so the name is known by the time a child process asks for it.
[[maybe_unused]] const bool OursRegistered = RegisterChildMeasure("bookmark-editor-resident", &MeasureResident<TOurs>);
[[maybe_unused]] const bool BaselineRegistered =
    RegisterChildMeasure("bookmark-editor-resident-baseline", &MeasureResident<TBaseline>);

void Resident(benchmark::State& State, const char* Name)
{
    for (auto _ : State) {
        const TChildFigures F = MeasureInChild(Name);
        if (!F.Error.isEmpty()) {
            State.SkipWithError(F.Error.toStdString().c_str());
            return;
        }
        // The counters are the result here, and a further iteration would overwrite them, hence
        // the single iteration at registration.
        for (const auto& [K, V] : F.Values)
            State.counters[K] = V;
    }
}
void BM_BookmarkEditorResident(benchmark::State& State) { Resident(State, "bookmark-editor-resident"); }
void BM_BookmarkEditorResidentBaseline(benchmark::State& State) { Resident(State, "bookmark-editor-resident-baseline"); }

}  // namespace

BENCHMARK_TEMPLATE(BM_BookmarkEditorOpenExpandSort, TOurs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_TEMPLATE(BM_BookmarkEditorOpenExpandSort, TBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BookmarkEditorResident)->Iterations(1);
BENCHMARK(BM_BookmarkEditorResidentBaseline)->Iterations(1);
