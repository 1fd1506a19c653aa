// Dock locks and the position keys of the main window's toolbars: the dock, the line within the
// dock's area and the offset within the line, read back as lines and order (see the header).
#include "controls/TBXToolbarCustomizer.h"

#include "Common/IniTrees.h"

#include <QLayout>
#include <QMainWindow>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Written with each saved position and required on reading. A section with another value has its
// position and visibility ignored, so raising this number discards the positions saved before.
constexpr int32_t PositionRev = 2000;

bool IsHorizontalArea(Qt::ToolBarArea Area)
{
    return Area == Qt::TopToolBarArea || Area == Qt::BottomToolBarArea;
}

// Returns null for an area outside the four docks, such as that of a toolbar the window has not
// placed.
const TTBDock* DockOfArea(Qt::ToolBarArea Area)
{
    for (const TTBDock& Dock : ToolbarDocks())
        if (Dock.Area == Area)
            return &Dock;
    return nullptr;
}

// Matches without regard to case; null for an unknown name, which the loader treats as "leave the
// toolbar where it is".
const TTBDock* DockNamed(const QString& Name)
{
    for (const TTBDock& Dock : ToolbarDocks())
        if (Name.compare(QLatin1String(Dock.Name), Qt::CaseInsensitive) == 0)
            return &Dock;
    return nullptr;
}

// Each dock's lock is a dynamic property of the form, for example "AllowDrag.dockTop".
QByteArray AllowDragProperty(const char* DockName)
{
    return QByteArray("AllowDrag.") + DockName;
}

// Where a docked toolbar stands: its line within the area and its offset in the line.
struct TPlace {
    QToolBar* Toolbar = nullptr;
    Qt::ToolBarArea Area = Qt::NoToolBarArea;
    int32_t Row = 0;
    int32_t Pos = 0;
    int Order = 0;  // the toolbar's place among the form's children, the last tie-break
};

// Toolbars without an area are left out, so DockOfArea finds a dock for each toolbar returned
// here. The list follows the order of the form's children, which later becomes TPlace::Order.
std::vector<QToolBar*> DockableToolbars(QMainWindow* Form)
{
    std::vector<QToolBar*> Result;
    for (QToolBar* Toolbar : Form->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (Form->toolBarArea(Toolbar) != Qt::NoToolBarArea)
            Result.push_back(Toolbar);
    return Result;
}

// The current places, from the laid-out geometry: lines are numbered from the window's edge
// inwards, as Qt stacks an area's lines; offsets are pixels along the line.
std::map<QToolBar*, TPlace> CurrentPlaces(QMainWindow* Form, const std::vector<QToolBar*>& Toolbars)
{
    // Carries out a pending layout at once; toolbars just added or moved would otherwise still
    // report their old geometry.
    if (Form->layout())
        Form->layout()->activate();
    std::map<QToolBar*, TPlace> Places;
    std::map<Qt::ToolBarArea, std::vector<int>> Lines;
    int Order = 0;
    for (QToolBar* Toolbar : Toolbars) {
        TPlace P;
        P.Toolbar = Toolbar;
        P.Area = Form->toolBarArea(Toolbar);
        P.Order = Order++;
        const QRect G = Toolbar->geometry();
        const bool H = IsHorizontalArea(P.Area);
        P.Row = H ? G.y() : G.x();  // the line's coordinate for now
        P.Pos = H ? G.x() : G.y();
        // Floating toolbars get an entry but take no part in the lines. Their Row and Pos remain
        // raw coordinates, which the saving and rearranging code does not use.
        if (!Toolbar->isFloating())
            Lines[P.Area].push_back(P.Row);
        Places[Toolbar] = P;
    }
    // Offsets count from the start of the area, where its first toolbar of any line begins.
    std::map<Qt::ToolBarArea, int> Start;
    for (const auto& [Toolbar, P] : Places)
        if (!Toolbar->isFloating()) {
            // Finds the smallest offset per area: toolbars at 4 and 120 give a start of 4, and
            // later the offsets 0 and 116.
            auto It = Start.find(P.Area);
            if (It == Start.end() || P.Pos < It->second)
                Start[P.Area] = P.Pos;
        }
    for (auto& [Area, Coords] : Lines) {
        std::sort(Coords.begin(), Coords.end());
        Coords.erase(std::unique(Coords.begin(), Coords.end()), Coords.end());
    }
    for (auto& [Toolbar, P] : Places) {
        if (Toolbar->isFloating())
            continue;
        const std::vector<int>& Coords = Lines[P.Area];
        // The coordinate is certain to be in the list, so the search returns its exact index. For
        // the bottom and right areas the index is then mirrored: of two lines, 0 becomes 1 and 1
        // becomes 0.
        P.Row = int32_t(std::lower_bound(Coords.begin(), Coords.end(), P.Row) - Coords.begin());
        // Line 0 is the one at the window's edge, where Qt puts an area's first line.
        if (P.Area == Qt::BottomToolBarArea || P.Area == Qt::RightToolBarArea)
            P.Row = int32_t(Coords.size()) - 1 - P.Row;
        P.Pos -= Start[P.Area];
    }
    return Places;
}

// Qt keeps movability per toolbar while the lock belongs to the dock, so this has to run again
// whenever a lock changes or toolbars change docks.
void ApplyDockLocks(QMainWindow* Form)
{
    for (QToolBar* Toolbar : DockableToolbars(Form))
        if (const TTBDock* Dock = DockOfArea(Form->toolBarArea(Toolbar)))
            Toolbar->setMovable(DockAllowDrag(Form, Dock->Name));
}

// Puts the toolbars of every area whose lines or order differ into Wanted's lines and order.
void Rearrange(QMainWindow* Form, const std::map<QToolBar*, TPlace>& Current, const std::map<QToolBar*, TPlace>& Wanted)
{
    // Lists an area's docked toolbars by line, then offset, then child order, so that toolbars
    // with equal saved values still get a fixed sequence.
    auto Ordered = [](const std::map<QToolBar*, TPlace>& Places, Qt::ToolBarArea Area) {
        std::vector<TPlace> List;
        for (const auto& [Toolbar, P] : Places)
            if (P.Area == Area && !Toolbar->isFloating())
                List.push_back(P);
        std::sort(List.begin(), List.end(), [](const TPlace& A, const TPlace& B) {
            return std::tie(A.Row, A.Pos, A.Order) < std::tie(B.Row, B.Pos, B.Order);
        });
        return List;
    };
    // Only the sequence and the line changes count. Rows 0, 0 and 2 give the marks false, false,
    // true, just as rows 0, 0 and 1 do, and a different offset that leaves the order alone causes
    // no rebuild.
    auto Shape = [](const std::vector<TPlace>& List) {
        // The sequence of toolbars with a mark where a new line starts.
        std::vector<std::pair<QToolBar*, bool>> S;
        for (size_t I = 0; I < List.size(); ++I)
            S.emplace_back(List[I].Toolbar, I > 0 && List[I].Row != List[I - 1].Row);
        return S;
    };
    for (const TTBDock& Dock : ToolbarDocks()) {
        const std::vector<TPlace> Now = Ordered(Current, Dock.Area);
        const std::vector<TPlace> Then = Ordered(Wanted, Dock.Area);
        const auto Target = Shape(Then);
        bool Moved = false;
        for (const TPlace& P : Then)
            Moved = Moved || Form->toolBarArea(P.Toolbar) != Dock.Area;
        // An area that already has the wanted shape is left untouched.
        if (!Moved && Shape(Now) == Target)
            continue;
        // Removing a toolbar from a QMainWindow hides it, so its state is noted first and restored
        // once it is added again.
        std::vector<bool> Hidden;
        for (const TPlace& P : Then) {
            Hidden.push_back(P.Toolbar->isHidden());
            Form->removeToolBar(P.Toolbar);
        }
        // addToolBar appends to the area's last line, so with all of them removed first, adding in
        // target order rebuilds the sequence. The break has to go in before the toolbar that
        // starts a new line. Target, Then and Hidden share the same indexes.
        for (size_t I = 0; I < Target.size(); ++I) {
            if (Target[I].second)
                Form->addToolBarBreak(Dock.Area);
            Form->addToolBar(Dock.Area, Target[I].first);
            Target[I].first->setVisible(!Hidden[I]);
        }
    }
}

} // namespace

// The names serve as ini section names, as values of the DockedTo and LastDock keys and as part of
// the lock property, so changing one cuts the link to saved files.
const std::vector<TTBDock>& ToolbarDocks()
{
    static const std::vector<TTBDock> Docks{
        {"dockLeft", Qt::LeftToolBarArea},
        {"dockTop", Qt::TopToolBarArea},
        {"dockRight", Qt::RightToolBarArea},
        {"dockBottom", Qt::BottomToolBarArea},
    };
    return Docks;
}

// A dock whose lock was never set allows dragging.
bool DockAllowDrag(QMainWindow* Form, const char* DockName)
{
    const QVariant V = Form->property(AllowDragProperty(DockName));
    return !V.isValid() || V.toBool();
}

// The property has to be set first, because ApplyDockLocks reads it back through DockAllowDrag.
void SetDockAllowDrag(QMainWindow* Form, const char* DockName, bool AllowDrag)
{
    Form->setProperty(AllowDragProperty(DockName), AllowDrag);
    ApplyDockLocks(Form);
}

// Writes the position keys of each toolbar that has an area. A docked toolbar gets its dock, line
// and offset; a floating one gets "+", the dock it belongs to and its window coordinates, with the
// other group set to zero or empty.
void SaveToolbarPositions(QMainWindow* Form, TIniTree* Tree)
{
    const std::vector<QToolBar*> Toolbars = DockableToolbars(Form);
    const std::map<QToolBar*, TPlace> Places = CurrentPlaces(Form, Toolbars);
    for (QToolBar* Toolbar : Toolbars) {
        // The object name is the section name. SaveToolbarsToTree names its user toolbars before
        // calling this; sections written before the exception stay in the tree.
        if (Toolbar->objectName().isEmpty())
            throw Exception(QStringLiteral("Cannot save dockable window's position because Name property is not set"));
        const TPlace& P = Places.at(Toolbar);
        const TTBDock* Dock = DockOfArea(P.Area);
        const bool Floating = Toolbar->isFloating();
        Tree->OpenSection(Toolbar->objectName());
        Tree->WriteInteger(QStringLiteral("Rev"), PositionRev);
        // isHidden reports the toolbar's own state, so a toolbar in a window that is not shown yet
        // is still saved as visible.
        Tree->WriteInteger(QStringLiteral("Visible"), Toolbar->isHidden() ? 0 : 1);
        Tree->WriteString(QStringLiteral("DockedTo"), Floating ? QStringLiteral("+") : QLatin1String(Dock->Name));
        Tree->WriteString(QStringLiteral("LastDock"), Floating ? QLatin1String(Dock->Name) : QString());
        Tree->WriteInteger(QStringLiteral("DockRow"), Floating ? 0 : P.Row);
        Tree->WriteInteger(QStringLiteral("DockPos"), Floating ? 0 : P.Pos);
        Tree->WriteInteger(QStringLiteral("FloatLeft"), Floating ? Toolbar->x() : 0);
        Tree->WriteInteger(QStringLiteral("FloatTop"), Floating ? Toolbar->y() : 0);
        if (Toolbar->property("ToolWindow").toBool()) {
            Tree->WriteInteger(QStringLiteral("ClientWidth"), Toolbar->width());
            Tree->WriteInteger(QStringLiteral("ClientHeight"), Toolbar->height());
        } else {
            Tree->WriteInteger(QStringLiteral("FloatRightX"), 0);
        }
    }
}

// Collects the wanted places first and moves toolbars in one go. Wanted starts as a copy of the
// current places, so a toolbar with no usable section keeps its place and is sorted in among the
// others.
void LoadToolbarPositions(QMainWindow* Form, TIniTree* Tree)
{
    const std::vector<QToolBar*> Toolbars = DockableToolbars(Form);
    const std::map<QToolBar*, TPlace> Current = CurrentPlaces(Form, Toolbars);
    std::map<QToolBar*, TPlace> Wanted = Current;
    std::map<QToolBar*, bool> Visible;
    for (QToolBar* Toolbar : Toolbars) {
        Visible[Toolbar] = !Toolbar->isHidden();
        if (Toolbar->objectName().isEmpty() || !Tree->SelectSection(Toolbar->objectName()))
            continue;
        if (Tree->ReadInteger(QStringLiteral("Rev"), 0) != PositionRev)
            continue;
        // Read before the dock checks, so visibility is applied even when the saved dock is empty,
        // unknown or locked.
        Visible[Toolbar] = Tree->ReadInteger(QStringLiteral("Visible"), Visible[Toolbar] ? 1 : 0) != 0;
        const QString DockedTo = Tree->ReadString(QStringLiteral("DockedTo"), QString());
        // Empty leaves the toolbar where it is; "+" (floating) too, since Qt cannot float it.
        if (DockedTo.isEmpty() || DockedTo == QLatin1String("+"))
            continue;
        const TTBDock* Dock = DockNamed(DockedTo);
        // A locked dock accepts no toolbar here, which is why LoadToolbarsFromTree unlocks the
        // docks before calling.
        if (!Dock || !DockAllowDrag(Form, Dock->Name))
            continue;
        TPlace& P = Wanted[Toolbar];
        // A missing key falls back to the present line or offset.
        P.Row = Tree->ReadInteger(QStringLiteral("DockRow"), P.Row);
        P.Pos = Tree->ReadInteger(QStringLiteral("DockPos"), P.Pos);
        P.Area = Dock->Area;
    }
    Form->setUpdatesEnabled(false);
    auto Guard = qScopeGuard([Form] { Form->setUpdatesEnabled(true); });
    Rearrange(Form, Current, Wanted);
    // Comes after Rearrange, which puts back the visibility the toolbars had before the load.
    for (QToolBar* Toolbar : Toolbars)
        Toolbar->setVisible(Visible[Toolbar]);
    // Toolbars may now stand in another dock and must take on that dock's lock.
    ApplyDockLocks(Form);
}
