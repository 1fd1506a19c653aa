// The arrangement file: toolbars, their items, label display and dock locks, written into and
// read from an ini tree.
#include "controls/TBXToolbarCustomizer.h"

#include "Common/IniTrees.h"
#include "RUV/RuvStrings.h"

#include <QAction>
#include <QMainWindow>
#include <QScopeGuard>
#include <QToolBar>

#include <climits>

namespace {

// Saving names the user toolbars toolbarCustom1, toolbarCustom2 and so on, and loading recognises
// their sections by this same prefix, so changing it would orphan arrangements already on disk.
const QString CustomPrefix = QStringLiteral("toolbarCustom");
const QString ItemsSuffix = QStringLiteral(".Items");

// Builds the list line for one action. A command with id 12 and text "Open" becomes "12: Open", of
// which LineKey reads only the number back; the text is there for whoever reads the file. An empty
// result means a launcher that cannot be described, and WriteToolbarItems then writes no line.
QString ItemLine(QAction* Item, const ITBLaunchers* Launchers)
{
    if (Item->isSeparator())
        return QStringLiteral("---");
    const TTBCommandKey Tag = GetItemTag(Item);
    if (!Tag.IsLauncher())
        return QString::number(Tag.Id) + QStringLiteral(": ") + Item->text();
    ITBLaunchers::TNodeInfo Info;
    if (!Launchers || !Launchers->Describe(Tag.Launcher, Info))
        return QString();
    if (Info.Type == ITBLaunchers::ltFolder)
        return QStringLiteral("LaunchMenuFolder: ") + Item->text();
    // Program, parameters and working directory are joined with '*'. LineKey compares the first
    // part alone, so the order of the parts matters.
    if (Info.Type == ITBLaunchers::ltItem)
        return QStringLiteral("LaunchMenuItem: ") + Info.Program + u'*' + Info.Parameters + u'*' + Info.WorkingDir;
    return QString();
}

// The command key an item line names; empty when it names nothing known. Launcher lines only
// look up nodes that exist.
TTBCommandKey LineKey(const QString& Name, const QString& Value, const ITBLaunchers* Launchers)
{
    TTBCommandKey Key;
    int32_t Id;
    // A numeric name is taken as a command id without checking that such a command exists;
    // FillToolbar does that against the item list.
    if (WideTryStrToInt(Name, Id)) {
        Key.Id = Id;
        return Key;
    }
    const bool Folder = Name.compare(QLatin1String("LaunchMenuFolder"), Qt::CaseInsensitive) == 0;
    const bool Item = Name.compare(QLatin1String("LaunchMenuItem"), Qt::CaseInsensitive) == 0;
    if ((!Folder && !Item) || !Launchers)
        return Key;
    QString Program;
    if (Item) {
        // The text before the first '*' is the program: "calc.exe*-x*C:\Temp" gives "calc.exe".
        // With no program the search is skipped, so such a line cannot match a launcher whose own
        // program is empty.
        Program = TrimBlanks(Value.section(u'*', 0, 0));
        if (Program.isEmpty())
            return Key;
    }
    // The first matching node in the order of Nodes() wins. Nodes that cannot be described are
    // passed over.
    for (TTBLauncherRef Node : Launchers->Nodes()) {
        ITBLaunchers::TNodeInfo Info;
        if (!Launchers->Describe(Node, Info))
            continue;
        if ((Folder && Info.Type == ITBLaunchers::ltFolder && Info.Caption == Value)
            || (Item && Info.Type == ITBLaunchers::ltItem && Info.Program == Program)) {
            Key.Launcher = Node;
            return Key;
        }
    }
    return Key;
}

// Lines of a toolbar's list that name nothing this window can place (a command of a later
// version, a launcher that is gone) are kept on the toolbar with the number of items that stood
// before them, and written back there, so a save never drops them from the file.
const char* const KeptLinesProperty = "TBKeptLines";

// Before counts all actions on the toolbar, separators included, because loading and saving both
// count by actions().
struct TKeptLine {
    int Before;
    QString Line;
};

// Each entry is stored as the number, a tab and the line, for example "3", tab, "950: Foo".
// Setting the property replaces the earlier list, so an empty Lines clears it.
void SetKeptLines(QToolBar* Toolbar, const std::vector<TKeptLine>& Lines)
{
    QStringList Encoded;
    for (const TKeptLine& L : Lines)
        Encoded << QString::number(L.Before) + u'\t' + L.Line;
    Toolbar->setProperty(KeptLinesProperty, Encoded);
}

std::vector<TKeptLine> KeptLines(const QToolBar* Toolbar)
{
    std::vector<TKeptLine> Lines;
    for (const QString& E : Toolbar->property(KeptLinesProperty).toStringList()) {
        // Only the first tab separates, since the number before it holds none; tabs inside the
        // kept line survive.
        const qsizetype Tab = E.indexOf(u'\t');
        Lines.push_back({E.left(Tab).toInt(), E.mid(Tab + 1)});
    }
    return Lines;
}

// The dot test keeps out the item lists: "toolbarCustom1.Items" begins with the prefix too but
// describes no toolbar of its own.
bool IsUserToolbarSection(const TIniNode* Section)
{
    return Section->Name.startsWith(CustomPrefix, Qt::CaseInsensitive) && !Section->Name.contains(u'.');
}

// Fills one emptied toolbar from its item list. Working is shared by all toolbars of a load and
// holds the commands not placed yet, so the first toolbar to name a command gets it. ItemTree's
// own list stays complete, which tells an unknown command, whose line is kept, from one already
// placed, whose line is dropped.
void FillToolbar(const TToolbarArrangement& A, QToolBar* Toolbar, TIniTree* Tree, TTBItemTree* ItemTree,
                 TTBItemList& Working)
{
    std::vector<TKeptLine> Kept;
    // Runs on the early return below as well, so a toolbar that outlives the load does not carry
    // kept lines over from the previous arrangement.
    auto StoreKept = qScopeGuard([&] { SetKeptLines(Toolbar, Kept); });
    int Layout = 0;
    if (Tree->SelectSection(Toolbar->objectName())) {
        Layout = Tree->ReadInteger(QStringLiteral("Layout"), 0);
        if (Layout != 1 && Layout != 2)
            Layout = 0;
    }
    TIniNode* Lines;
    if (!Tree->FindSection(Toolbar->objectName() + ItemsSuffix, Lines) || !Lines->IsList)
        return;
    for (int I = 0; I < Lines->ChildCount(); ++I) {
        const QString Line = Tree->GetIniChild(Lines, I)->Name;
        // Taken before anything is added for this line: with two actions already on the toolbar,
        // an unknown line is kept with 2 and will be written back ahead of the third action.
        const int Before = int(Toolbar->actions().size());
        if (TrimBlanks(Line).isEmpty())
            continue;
        // One leading dash is enough to make a separator, whatever follows it. The action is new
        // each time because loading deletes the old separators.
        if (Line.startsWith(u'-')) {
            auto* Separator = new QAction(A.Form);
            Separator->setSeparator(true);
            Toolbar->addAction(Separator);
            continue;
        }
        QString Name, Value;
        if (!SplitNameValue(Line, Name, Value, {}, TSysCharSet(":"))) {
            Kept.push_back({Before, Line});
            continue;
        }
        const TTBCommandKey Key = LineKey(Name, Value, A.Launchers);
        int Index;
        if (Key.IsEmpty() || !ItemTree->ItemList()->Find(Key, Index)) {
            Kept.push_back({Before, Line});
            continue;
        }
        // Placed commands leave the working list, so a command stands at most once.
        if (!Working.Find(Key, Index))
            continue;
        TTBItemNode* Node = Working.Items(Index);
        // An item detached from an old toolbar is reused and only told its new layout; a command
        // that had no item yet gets one created.
        if (Node->Item)
            Node->Item->setProperty("TBLayout", Layout);
        else
            CreateToolbarItem(A.Form, Node, Layout);
        Toolbar->addAction(Node->Item);
        // Clearing the node's pointer marks the item as placed. FreeUnplacedItems runs after the
        // filling and must not find items that now stand on a toolbar.
        Node->Item = nullptr;
        Working.Delete(Index);
    }
    UpdateToolbarButtons(Toolbar);
}

} // namespace

// Writes the toolbar's item list, then its Layout and Name keys. The toolbar needs an object name
// beforehand, since both section names are made from it.
void WriteToolbarItems(QToolBar* Toolbar, TIniTree* Tree, const ITBLaunchers* Launchers)
{
    TIniNode* Section = Tree->OpenSection(Toolbar->objectName() + ItemsSuffix);
    Tree->SetIniListSection(Section, true);
    QAction* First = nullptr;
    const std::vector<TKeptLine> Kept = KeptLines(Toolbar);
    size_t NextKept = 0;
    // Relies on the kept lines being in ascending order of Before, as FillToolbar appended them;
    // NextKept only moves forward, so each line is written once.
    auto WriteKept = [&](int Before) {
        for (; NextKept < Kept.size() && Kept[NextKept].Before <= Before; ++NextKept)
            Tree->AddNode(Section, Kept[NextKept].Line);
    };
    const QList<QAction*> Items = Toolbar->actions();
    for (int I = 0; I < Items.size(); ++I) {
        QAction* Item = Items[I];
        WriteKept(I);
        if (!First && !Item->isSeparator())
            First = Item;
        const QString Line = ItemLine(Item, Launchers);
        if (!Line.isEmpty())
            Tree->AddNode(Section, Line);
    }
    // Flushes what is left: lines that stood after the last item, or whose number exceeds the
    // count because items have since been removed.
    WriteKept(INT_MAX);
    // Makes the toolbar's own section current again, so that the keys below do not end up in the
    // item list.
    Tree->OpenSection(Toolbar->objectName());
    // The first action that is not a separator speaks for the whole toolbar. Without one, no
    // Layout is written here.
    if (First)
        Tree->WriteInteger(QStringLiteral("Layout"), GetItemLayout(First));
    Tree->WriteString(QStringLiteral("Name"), Toolbar->windowTitle());
}

void SaveToolbarsToTree(const TToolbarArrangement& A, TIniTree* Tree)
{
    Tree->OpenSection(QStringLiteral("All"));
    Tree->WriteBool(QStringLiteral("ShowLabel"), A.ShowLabelAction && A.ShowLabelAction->isChecked());
    for (const TTBDock& Dock : ToolbarDocks()) {
        Tree->OpenSection(QLatin1String(Dock.Name));
        Tree->WriteBool(QStringLiteral("AllowDrag"), DockAllowDrag(A.Form, Dock.Name));
    }
    const std::vector<QToolBar*> Toolbars = GetCustomizableToolbars(A.Form);
    // The numbered names exist only while saving. The guard is set up before they are given, so an
    // exception from the position writer clears them too.
    auto ClearNames = qScopeGuard([&] {
        for (QToolBar* Toolbar : Toolbars)
            if (Toolbar != A.StandardToolbar)
                Toolbar->setObjectName(QString());
    });
    // Numbers follow the order of GetCustomizableToolbars. The names must be in place before the
    // items and positions are written, as both use them for section names.
    int Counter = 1;
    for (QToolBar* Toolbar : Toolbars)
        if (Toolbar != A.StandardToolbar)
            Toolbar->setObjectName(CustomPrefix + QString::number(Counter++));
    for (QToolBar* Toolbar : Toolbars)
        WriteToolbarItems(Toolbar, Tree, A.Launchers);
    SaveToolbarPositions(A.Form, Tree);
}

// Replaces the current arrangement with the one in Tree. Existing items are first registered by
// command, then taken off their toolbars, and placed again on toolbars built from the sections.
// Positions come after the filling and dock locks last.
void LoadToolbarsFromTree(const TToolbarArrangement& A, TIniTree* Tree)
{
    QMainWindow* Form = A.Form;
    std::vector<std::pair<const char*, bool>> OldLocks;
    for (const TTBDock& Dock : ToolbarDocks())
        OldLocks.emplace_back(Dock.Name, DockAllowDrag(Form, Dock.Name));
    Form->setUpdatesEnabled(false);
    bool Emptied = false;
    bool Done = false;
    // Declared before the guard, so the tree is destroyed after it and the guard can still use
    // ItemTree.
    auto TreeOwner = TCustomTree::New<TTBItemTree>();
    TTBItemTree* ItemTree = TreeOwner.get();
    auto Finish = qScopeGuard([&] {
        for (QToolBar* Toolbar : GetCustomizableToolbars(Form))
            if (Toolbar != A.StandardToolbar)
                Toolbar->setObjectName(QString());
        if (!Done) {
            // The old arrangement stays when nothing was emptied; after that, what was detached
            // and not placed again is freed.
            if (Emptied)
                ItemTree->FreeUnplacedItems();
            else
                for (const auto& [Name, AllowDrag] : OldLocks)
                    SetDockAllowDrag(Form, Name, AllowDrag);
        }
        Form->setUpdatesEnabled(true);
    });
    // The position loader docks a toolbar only into a dock that allows dragging; the saved locks
    // are applied after the positions.
    for (const TTBDock& Dock : ToolbarDocks())
        SetDockAllowDrag(Form, Dock.Name, true);

    ItemTree->OnFilterItem = A.OnFilterItem;
    ItemTree->BuildFromToolbar(A.MainMenu);
    const std::vector<QToolBar*> Old = GetCustomizableToolbars(Form);
    for (QToolBar* Toolbar : Old)
        ItemTree->RegisterToolbar(Toolbar);

    // Every item is known by its command now: empty the toolbars, keeping the items.
    Emptied = true;
    for (QToolBar* Toolbar : Old) {
        const QList<QAction*> Items = Toolbar->actions();
        for (qsizetype I = Items.size() - 1; I >= 0; --I) {
            if (Items[I]->isSeparator())
                delete Items[I];
            else
                Toolbar->removeAction(Items[I]);
        }
        // User toolbars are rebuilt from their sections, while the standard toolbar stays the same
        // object and is only refilled.
        if (Toolbar != A.StandardToolbar)
            delete Toolbar;
    }

    int Counter = 1;
    for (TIniNode* Section = Tree->FirstSection(); Section; Section = Tree->NextSection(Section)) {
        // Skips a section whose name an object of the form already bears, so a repeated section
        // cannot produce a second toolbar of that name.
        if (!IsUserToolbarSection(Section) || Form->findChild<QObject*>(Section->Name))
            continue;
        // Counter is one ahead of the toolbars made: with a limit of 3 it stands at 4 after the
        // third, and the loop ends. Skipped sections do not count.
        if (Counter > MaxUserToolbars)
            break;
        Tree->SetCurrent(Section);
        const QString Caption = Tree->ReadString(QStringLiteral("Name"), QStringLiteral("CustomToolbar(%1)").arg(Counter));
        auto* Toolbar = new QToolBar(Caption, Form);
        // The name ties the toolbar to its section for FillToolbar and LoadToolbarPositions; the
        // guard clears it at the end.
        Toolbar->setObjectName(Section->Name);
        SetToolbarTag(Toolbar, 1);
        Form->addToolBar(Qt::TopToolBarArea, Toolbar);
        Toolbar->show();
        if (A.OnToolbarCreated)
            A.OnToolbarCreated(Toolbar);
        ++Counter;
    }

    TTBItemList Working;
    // Working starts with the same nodes as the item list, and FillToolbar deletes from Working
    // alone.
    Working.SetItemsSilently(ItemTree->ItemList()->ToArray());
    for (QToolBar* Toolbar : GetCustomizableToolbars(Form))
        FillToolbar(A, Toolbar, Tree, ItemTree, Working);
    ItemTree->FreeUnplacedItems();

    TIniNode* Key;
    // A missing key leaves the label setting as it is. Triggering, unlike setting the check mark,
    // also runs whatever is connected to the action's triggered signal, hence only on a
    // difference.
    if (A.ShowLabelAction && Tree->SelectSection(QStringLiteral("All")) && Tree->FindKey(QStringLiteral("ShowLabel"), Key)
        && Key->GetAsBoolean() != A.ShowLabelAction->isChecked())
        A.ShowLabelAction->trigger();
    LoadToolbarPositions(Form, Tree);
    // A dock without a section stays draggable, as it was set at the start.
    for (const TTBDock& Dock : ToolbarDocks())
        if (Tree->SelectSection(QLatin1String(Dock.Name)))
            SetDockAllowDrag(Form, Dock.Name, Tree->ReadBool(QStringLiteral("AllowDrag"), true));
    // Set last, so an exception in any step above leads the guard into its failure branch.
    Done = true;
}
