// Building the bookmark menu of a user's bookmark file (10,000 bookmarks, and 100,000, the size
// of a large real file): the first level (the copy of the menu
// folder with its links to the tree, and one item per top-level node), and opening one folder of
// 50 folders and then one of its folders of 50 bookmarks. The baselines fill plain QMenus with
// the same items (texts, and a submenu for every folder), timed in the same two parts.

#include "bench/XBELGenerator.h"
#include "bookmarks/BookmarkMenus.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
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
struct TShapeItem {
    QString Text;     // as shown
    bool Sub = false;
    QString Caption;  // in full, before it is cut to the menu's width
    QString Hint;     // a bookmark's address
};
struct TMenuShape {
    std::vector<TShapeItem> Top, Group, Folder;
};

std::vector<TShapeItem> LevelOf(const QMenu* M)
{
    std::vector<TShapeItem> Items;
    for (QAction* A : M->actions()) {
        auto* I = qobject_cast<TTBCustomItem*>(A);
        Items.push_back({A->text(), I && I->SubMenu(), I ? I->Caption() : A->text(), A->statusTip()});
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
QMenu* FillLevel(QMenu* Menu, const std::vector<TShapeItem>& Items)
{
    QMenu* First = nullptr;
    for (const TShapeItem& I : Items) {
        if (I.Sub) {
            QMenu* M = Menu->addMenu(I.Text);
            First = First ? First : M;
        } else
            Menu->addAction(I.Text);
    }
    return First;
}

// The floor of the bookmark menu's own items: plain QMenus with the work every item of it needs
// whatever the menu's design, an action of its own with a click connection, the full caption
// cut to the menu's width with the menu's font (QFontMetrics::elidedText for each, which lays
// the caption out; the bookmark menu lays out only those its characters' widths do not show to
// fit), a bookmark's address as its status tip and tool tip, and a submenu object of its own for
// a folder that fills it when it opens. The floor runs
// with the bookmark file loaded, as every bookmark menu does: the tree of a large file leaves
// the heap with many small gaps between its nodes, and what the items allocate costs more
// there than in a heap with the file freed.
struct TFloorMenu {
    QObject Owner;  // the actions' owner, as the creator owns its items
    std::vector<QMenu*> Submenus;
    int Clicks = 0;
    void Clear(QMenu* Menu)
    {
        Menu->clear();
        qDeleteAll(Submenus);
        Submenus.clear();
        const QObjectList Actions = Owner.children();
        qDeleteAll(Actions);
    }
    QMenu* Fill(QMenu* Menu, const std::vector<TShapeItem>& Items)
    {
        const QFontMetrics Metrics(QApplication::font("QMenu"));
        QMenu* First = nullptr;
        for (const TShapeItem& I : Items) {
            auto* A = new QAction(&Owner);
            if (I.Sub) {
                auto* M = new QMenu();
                Submenus.push_back(M);
                M->setTitle(I.Caption);
                A->setMenu(M);
                QObject::connect(M, &QMenu::aboutToShow, &Owner, [this] { ++Clicks; });
                First = First ? First : M;
            } else {
                QObject::connect(A, &QAction::triggered, &Owner, [this] { ++Clicks; });
            }
            A->setText(Metrics.elidedText(I.Caption, Qt::ElideRight, 300, Qt::TextShowMnemonic));
            if (!I.Hint.isEmpty()) {
                A->setStatusTip(I.Hint);
                A->setToolTip(I.Hint);
            }
            Menu->addAction(A);
        }
        return First;
    }
};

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

void BM_QMenuFloorFirstLevel(benchmark::State& State)
{
    const int Bookmarks = int(State.range(0));
    const TMenuShape& Shape = MenuShape(Bookmarks);
    const TLoadedMenu Loaded(Bookmarks);  // the file in memory, as beside every bookmark menu
    QMenu Menu;
    TFloorMenu Floor;
    for (auto _ : State) {
        Floor.Clear(&Menu);
        Floor.Fill(&Menu, Shape.Top);
        benchmark::DoNotOptimize(Menu.actions().size());
    }
    Floor.Clear(&Menu);
    SetXBELCounters(State, Bookmarks);
    State.counters["TopItems"] = double(Shape.Top.size());
}

void BM_QMenuFloorOpenFolder(benchmark::State& State)
{
    const int Bookmarks = int(State.range(0));
    const TMenuShape& Shape = MenuShape(Bookmarks);
    const TLoadedMenu Loaded(Bookmarks);
    QMenu Menu;
    TFloorMenu Floor;
    int Items = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Floor.Clear(&Menu);
        QMenu* Group = Floor.Fill(&Menu, Shape.Top);
        State.ResumeTiming();
        if (!Group) {
            State.SkipWithError("no folder in the menu");
            break;
        }
        QMenu* Folder = Floor.Fill(Group, Shape.Group);
        if (Folder)
            Floor.Fill(Folder, Shape.Folder);
        Items = int(Group->actions().size()) + (Folder ? int(Folder->actions().size()) : 0);
    }
    Floor.Clear(&Menu);
    SetXBELCounters(State, Bookmarks);
    State.counters["OpenedItems"] = Items;
}

}  // namespace

BENCHMARK(BM_BookmarkMenuFirstLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkMenuOpenFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QMenuBaselineFirstLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QMenuBaselineOpenFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QMenuFloorFirstLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QMenuFloorOpenFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
