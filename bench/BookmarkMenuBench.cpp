// Building the bookmark menu of a user's bookmark file (WLX_BENCH_XBEL_BOOKMARKS bookmarks, 10,000
// by default; 100,000 is the size of a large real file): the first level (the copy of the menu
// folder with its links to the tree, and one item per top-level node), and opening one folder of
// 50 folders and then one of its folders of 50 bookmarks. The baseline fills a plain QMenu with
// the same shape (a submenu for every folder: 40 at the top, then 50 folders and 50 actions),
// the least any menu of these items costs.

#include "bench/XBELGenerator.h"
#include "bookmarks/BookmarkMenus.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The bookmark menu of the benchmark document, loaded once, with its target.
struct TLoadedMenu {
    TLoadedMenu()
    {
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
        QFile F(Name);
        if (F.open(QIODevice::WriteOnly)) {
            F.write(BenchXBELDocument());
            F.close();
        }
        Menu.SetTargetMenuItem(&Target);
        Menu.Open();
        Menu.LoadFromFile(Name);
    }
    QMenu Target;
    TTBBookmarkMenu Menu;
};

TTBCustomItem* FirstSubmenu(const QMenu* M)
{
    for (QAction* A : M->actions())
        if (auto* I = qobject_cast<TTBCustomItem*>(A); I && I->SubMenu())
            return I;
    return nullptr;
}

void BM_BookmarkMenuFirstLevel(benchmark::State& State)
{
    TLoadedMenu L;  // widgets must go before the application does: one per benchmark
    for (auto _ : State)
        L.Menu.Rebuild();
    SetXBELCounters(State);
    State.counters["TopItems"] = double(L.Target.actions().size());
    if (L.Target.actions().isEmpty())
        State.SkipWithError("the menu is empty");
}

void BM_BookmarkMenuOpenFolder(benchmark::State& State)
{
    TLoadedMenu L;  // widgets must go before the application does: one per benchmark
    int Items = 0;
    for (auto _ : State) {
        State.PauseTiming();
        L.Menu.Rebuild();
        TTBCustomItem* Group = FirstSubmenu(&L.Target);
        State.ResumeTiming();
        if (!Group) {
            State.SkipWithError("no folder in the menu");
            break;
        }
        Q_EMIT Group->SubMenu()->aboutToShow();
        TTBCustomItem* Folder = FirstSubmenu(Group->SubMenu());
        if (Folder)
            Q_EMIT Folder->SubMenu()->aboutToShow();
        Items = int(Group->SubMenu()->actions().size()) + (Folder ? int(Folder->SubMenu()->actions().size()) : 0);
    }
    SetXBELCounters(State);
    State.counters["OpenedItems"] = Items;
}

// The same shape in a plain QMenu: a submenu per top-level folder, in the first of them 50
// submenus, in the first of those 50 actions.
void BM_QMenuBaseline(benchmark::State& State)
{
    const int Top = int(TLoadedMenu().Target.actions().size());
    for (auto _ : State) {
        QMenu Menu;
        QMenu* First = nullptr;
        for (int I = 0; I < Top; ++I) {
            QMenu* Sub = Menu.addMenu(QStringLiteral("フォルダ %1").arg(I));
            First = First ? First : Sub;
        }
        QMenu* Inner = nullptr;
        for (int I = 0; First && I < 50; ++I) {
            QMenu* Sub = First->addMenu(QStringLiteral("フォルダ %1").arg(I));
            Inner = Inner ? Inner : Sub;
        }
        for (int I = 0; Inner && I < 50; ++I)
            Inner->addAction(QStringLiteral("ブックマーク %1").arg(I));
        benchmark::DoNotOptimize(Menu.actions().size());
    }
    SetXBELCounters(State);
    State.counters["TopItems"] = Top;
}

}  // namespace

BENCHMARK(BM_BookmarkMenuFirstLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkMenuOpenFolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QMenuBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
