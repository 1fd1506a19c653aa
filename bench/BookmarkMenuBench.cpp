// Building the bookmark menu of a user's bookmark file (10,000 bookmarks, and 100,000, the size
// of a large real file): the first level (the copy of the menu
// folder with its links to the tree, and one item per top-level node), and opening one folder of
// 50 folders and then one of its folders of 50 bookmarks. The baselines fill plain QMenus with
// the same items (texts, and a submenu for every folder), timed in the same two parts, the least
// any menu of these items costs.

#include "bench/XBELGenerator.h"
#include "bookmarks/BookmarkMenus.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <utility>
#include <vector>

namespace {

// The bookmark menu of the benchmark document, loaded once, with its target.
struct TLoadedMenu {
    explicit TLoadedMenu(int Bookmarks)
    {
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
        QFile F(Name);
        if (F.open(QIODevice::WriteOnly)) {
            F.write(BenchXBELDocumentOf(Bookmarks));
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
    const int Bookmarks = int(State.range(0));
    TLoadedMenu L(Bookmarks);  // widgets must go before the application does: one per benchmark
    for (auto _ : State)
        L.Menu.Rebuild();
    SetXBELCounters(State, Bookmarks);
    State.counters["TopItems"] = double(L.Target.actions().size());
    if (L.Target.actions().isEmpty())
        State.SkipWithError("the menu is empty");
}

void BM_BookmarkMenuOpenFolder(benchmark::State& State)
{
    const int Bookmarks = int(State.range(0));
    TLoadedMenu L(Bookmarks);  // widgets must go before the application does: one per benchmark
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
    SetXBELCounters(State, Bookmarks);
    State.counters["OpenedItems"] = Items;
}

// What the bookmark menu shows, level by level, for the baseline to build the same: per item its
// text and whether it opens a submenu. Group is the first folder of the top level, Folder the
// first folder inside it, as the open-folder benchmark opens them.
struct TMenuShape {
    std::vector<std::pair<QString, bool>> Top, Group, Folder;
};

std::vector<std::pair<QString, bool>> LevelOf(const QMenu* M)
{
    std::vector<std::pair<QString, bool>> Items;
    for (QAction* A : M->actions()) {
        auto* I = qobject_cast<TTBCustomItem*>(A);
        Items.emplace_back(A->text(), I && I->SubMenu());
    }
    return Items;
}

const TMenuShape& MenuShape(int Bookmarks)
{
    static std::map<int, TMenuShape> Shapes;
    if (const auto It = Shapes.find(Bookmarks); It != Shapes.end())
        return It->second;
    const TMenuShape Shape = [Bookmarks] {
        TMenuShape S;
        TLoadedMenu L(Bookmarks);
        L.Menu.Rebuild();
        S.Top = LevelOf(&L.Target);
        if (TTBCustomItem* Group = FirstSubmenu(&L.Target)) {
            Q_EMIT Group->SubMenu()->aboutToShow();
            S.Group = LevelOf(Group->SubMenu());
            if (TTBCustomItem* Folder = FirstSubmenu(Group->SubMenu())) {
                Q_EMIT Folder->SubMenu()->aboutToShow();
                S.Folder = LevelOf(Folder->SubMenu());
            }
        }
        return S;
    }();
    return Shapes.emplace(Bookmarks, Shape).first->second;
}

// Empties Menu as a rebuild of the bookmark menu empties its own: the items and the submenus
// with theirs (QMenu::clear leaves the submenus that addMenu made, which then pile up from one
// iteration to the next and slow every later one down).
void ClearLevel(QMenu* Menu)
{
    const QList<QMenu*> Submenus = Menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    Menu->clear();
    qDeleteAll(Submenus);
}

// Fills Menu with Items; answers the first submenu made.
QMenu* FillLevel(QMenu* Menu, const std::vector<std::pair<QString, bool>>& Items)
{
    QMenu* First = nullptr;
    for (const auto& [Text, Sub] : Items) {
        if (Sub) {
            QMenu* M = Menu->addMenu(Text);
            First = First ? First : M;
        } else
            Menu->addAction(Text);
    }
    return First;
}

// The baselines build the same items in plain QMenus and time the same parts as the pair above:
// the first level (the old items cleared, as a rebuild clears them), and then, the first level
// built untimed, the group's items in its first submenu and the folder's in the group's first.
void BM_QMenuBaselineFirstLevel(benchmark::State& State)
{
    const int Bookmarks = int(State.range(0));
    const TMenuShape& Shape = MenuShape(Bookmarks);
    QMenu Menu;
    for (auto _ : State) {
        ClearLevel(&Menu);
        FillLevel(&Menu, Shape.Top);
        benchmark::DoNotOptimize(Menu.actions().size());
    }
    SetXBELCounters(State, Bookmarks);
    State.counters["TopItems"] = double(Shape.Top.size());
}

void BM_QMenuBaselineOpenFolder(benchmark::State& State)
{
    const int Bookmarks = int(State.range(0));
    const TMenuShape& Shape = MenuShape(Bookmarks);
    QMenu Menu;
    int Items = 0;
    for (auto _ : State) {
        State.PauseTiming();
        ClearLevel(&Menu);
        QMenu* Group = FillLevel(&Menu, Shape.Top);
        State.ResumeTiming();
        if (!Group) {
            State.SkipWithError("no folder in the menu");
            break;
        }
        QMenu* Folder = FillLevel(Group, Shape.Group);
        if (Folder)
            FillLevel(Folder, Shape.Folder);
        Items = int(Group->actions().size()) + (Folder ? int(Folder->actions().size()) : 0);
    }
    SetXBELCounters(State, Bookmarks);
    State.counters["OpenedItems"] = Items;
}

}  // namespace

BENCHMARK(BM_BookmarkMenuFirstLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkMenuOpenFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QMenuBaselineFirstLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QMenuBaselineOpenFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
