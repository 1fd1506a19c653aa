/*
 * Watches the events of the whole application and turns keys, buttons, wheel and strokes into
 * commands of the main window. eventFilter sorts them: keys go to HandleKey, mouse events to
 * HandleMouse, and what that leaves goes on to the gesture recogniser. A right press is kept in
 * FHeld until it is known whether it becomes a gesture, part of a chord or a plain click, which is
 * then replayed to the page. The button flags link one event to the next, and ResetState drops
 * them. CreateMainInput must come before the other two set-up functions.
 */
#include "browser/input/MainInput.h"
#include "browser/input/ExtendedContextMenu.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/CommandShortcuts.h"
#include "browser/frame/MainStatusPanels.h"
#include "browser/input/GestureTrail.h"
#include "browser/input/ShortCutText.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"

#include "bookmarks/BookmarkServices.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"
#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWheelEvent>

namespace {

Q_LOGGING_CATEGORY(lcInput, "wendlarix.input")

const QString SDefaultShortCut = QStringLiteral("DefaultShortCut.ini");
const QString SShortCut = QStringLiteral("ShortCut.ini");
const QString SGestureHint = QStringLiteral("ジェスチャー %1 %2");
constexpr int SensorWidth = 4;

bool IsMouseType(QEvent::Type T)
{
    // The list also guards the casts further on: each type in it except Wheel arrives as a
    // QMouseEvent.
    return T == QEvent::MouseButtonPress || T == QEvent::MouseButtonRelease || T == QEvent::MouseButtonDblClick ||
           T == QEvent::MouseMove || T == QEvent::Wheel;
}

TInputMessage ToMessage(QEvent& Event)
{
    TInputMessage M;
    // Wheel events leave early, since QWheelEvent is not a QMouseEvent and names no single button.
    // Button therefore keeps its default for them.
    if (Event.type() == QEvent::Wheel) {
        auto& W = static_cast<QWheelEvent&>(Event);
        M.Kind = TInputMessage::Wheel;
        M.Buttons = W.buttons();
        M.Point = W.globalPosition().toPoint();
        M.WheelDelta = W.angleDelta().y();
        return M;
    }
    auto& E = static_cast<QMouseEvent&>(Event);
    switch (Event.type()) {
    case QEvent::MouseMove:
        M.Kind = TInputMessage::Move;
        break;
    case QEvent::MouseButtonPress:
        M.Kind = TInputMessage::Press;
        break;
    case QEvent::MouseButtonRelease:
        M.Kind = TInputMessage::Release;
        break;
    // With moves, presses and releases taken above, a double click is the one type of IsMouseType
    // left.
    default:
        M.Kind = TInputMessage::DoubleClick;
        break;
    }
    M.Button = E.button();
    M.Buttons = E.buttons();
    M.Point = E.globalPosition().toPoint();
    return M;
}

bool IsMenuBarKey(const QKeyEvent& Key)
{
    // The keypad flag does not count, but a real modifier does: Shift+F10 is not this key.
    return Key.key() == Qt::Key_F10 && (Key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool Inside(const QWidget* W, const QWidget* Ancestor)
{
    // A null on either side gives false, so callers may pass the result of findChild without a
    // check.
    return W && Ancestor && (W == Ancestor || Ancestor->isAncestorOf(W));
}

}  // namespace

int EdgeScrollBand(const QRect& Area, int ScrollBarWidth, int Threshold, const QPoint& Point)
{
    // Example: an area of 800 by 600 at (0, 0) with a 16 pixel scroll bar and a threshold of 50
    // leaves x 0 to 783 and y 50 to 549. (300, 20) gives -1, (300, 560) gives 1, and (300, 50)
    // still lies inside and gives 0. From x 784 on the point is over the scroll bar and gives 0 at
    // any height.
    const QRect Inner = Area.adjusted(0, Threshold, -ScrollBarWidth, -Threshold);
    if (Inner.contains(Point) || Point.x() > Area.right() - ScrollBarWidth)
        return 0;
    return Point.y() <= Inner.bottom() ? -1 : 1;
}

QString WheelActionName(int WheelAction, bool Up)
{
    // Value 2 has no name here, because HandleMouse scrolls the page for it before it would ask.
    switch (WheelAction) {
    case 1:
        return Up ? QStringLiteral("actionBrowserTabPrev") : QStringLiteral("actionBrowserTabNext");
    case 3:
        return Up ? QStringLiteral("actionBrowserBack") : QStringLiteral("actionBrowserForward");
    case 4:
        return Up ? QStringLiteral("actionBrowserZoomOut") : QStringLiteral("actionBrowserZoomIn");
    default:
        return QString();
    }
}

TMainInput::TMainInput(TformMain& Main) : QObject(&Main), FMain(Main)
{
    // Of finds the object by this name, so the two must agree.
    setObjectName(QStringLiteral("MainInput"));
    // Disabled until the options are applied (Browser.Mouse/GestureAllow).
    FGestures.SetEnabled(false);
    // The page area is the trail's parent and deletes it.
    FTrail = new TGestureTrail(Main.Pages().PageArea());
    WireGestures();
}

TMainInput::~TMainInput()
{
    if (FInstalled)
        qApp->removeEventFilter(this);
}

TMainInput* TMainInput::Of(const TformMain& Main)
{
    return Main.findChild<TMainInput*>(QStringLiteral("MainInput"), Qt::FindDirectChildrenOnly);
}

std::vector<TActionList> TMainInput::ActionLists() const
{
    // The window's list always comes first; ShortCutAction relies on that when it takes front().
    std::vector<TActionList> Lists;
    TActionList Main;
    for (QAction* A : FMain.Actions().Actions())
        Main.append(A);
    Lists.push_back(Main);
    if (IBookmarkEditForm* Editor = formBookmarkEdit())
        Lists.push_back(Editor->actionsBookmark());
    return Lists;
}

void TMainInput::InstallHooks()
{
    // The menus still show the shortcuts; only this filter runs them, the editor's too.
    for (QAction* A : FMain.Actions().Actions())
        A->setShortcutContext(Qt::WidgetShortcut);
    // This covers an editor docked in this window only. One in a window of its own keeps its
    // shortcut contexts, since the filter does not act on keys there.
    if (IBookmarkEditForm* Editor = formBookmarkEdit(); Editor && Editor->formWidget() && Editor->formWidget()->window() == &FMain)
        for (QAction* A : Editor->actionsBookmark())
            A->setShortcutContext(Qt::WidgetShortcut);
    // Once the application is in the background, a button may be let go without its release
    // arriving here. Without the reset it would count as held at the next click.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState S) {
        if (S != Qt::ApplicationActive)
            ResetState();
    });
    // On the application object the filter sees the events of all windows and of objects that are
    // no widgets, which is why the receiver is checked at every turn.
    qApp->installEventFilter(this);
    FInstalled = true;
}

void TMainInput::LoadShortcutTables()
{
    // The order matters: the items are built from the action lists, the defaults are read, the
    // user's file is read after them, and Apply comes last.
    const std::vector<TActionList> Lists = ActionLists();
    FShortCuts.BuildItems(Lists);
    const QString Data = FMain.DataPath();
    // Without a data folder both paths into it stay empty, and just the defaults folder is left to
    // read from.
    const QString OwnDefault = Data.isEmpty() ? QString() : Data + SDefaultShortCut;
    // A defaults file in the data folder wins. Otherwise the one in the defaults folder is taken,
    // whose name ends in "$".
    const QString Default = !OwnDefault.isEmpty() && QFileInfo::exists(OwnDefault)
                                ? OwnDefault
                                : DefaultFilesDir() + SDefaultShortCut + u'$';
    bool Loaded = false;
    if (QFileInfo::exists(Default)) {
        try {
            FShortCuts.LoadFromFile(Default);
            Loaded = true;
        } catch (const std::exception& E) {
            qCWarning(lcInput).noquote() << "shortcut defaults not loaded:" << Default << E.what();
        }
        // The copy is asked for only when the file of the defaults folder was the one used, it
        // loaded without an error and there is a data folder. A file that failed to load is not
        // passed on.
        if (Loaded && Default != OwnDefault && !OwnDefault.isEmpty())
            FMain.Stores().CopyDefaultShortcuts();
    }
    // A missing file is normal and leaves the defaults in force without a warning.
    const QString User = Data.isEmpty() ? QString() : Data + SShortCut;
    if (!User.isEmpty() && QFileInfo::exists(User)) {
        try {
            FShortCuts.LoadFromFile(User);
        } catch (const std::exception& E) {
            // Kept as it is: the defaults stand and the file is not written over.
            FShortCutFileFailed = true;
            qCWarning(lcInput).noquote() << "not loaded:" << User << E.what();
        }
    }
    // The defaults are pushed too, so what the editor shows as set is what the keys run.
    FShortCuts.Apply(Lists);
}

// False comes with a text in Error for the user. When the file is refused or cannot be written,
// the table is still applied, so the edited shortcuts work for the rest of the session.
bool TMainInput::SaveShortcutTable(QString& Error)
{
    const QString Data = FMain.DataPath();
    if (Data.isEmpty()) {
        Error = QStringLiteral("データフォルダがないため、ショートカットを保存できませんでした。");
        return false;
    }
    // Set at loading and not cleared here, so each save of this session is turned down and the
    // unread file keeps its content.
    if (FShortCutFileFailed) {
        Error = Data + SShortCut + QStringLiteral(" は起動時に読み込めなかったため、上書きせずに残しました。");
        FShortCuts.Apply(ActionLists());
        return false;
    }
    try {
        FShortCuts.SaveToFile(Data + SShortCut);
    } catch (const std::exception& E) {
        Error = Data + SShortCut + QStringLiteral(" を保存できませんでした。\n") + QString::fromUtf8(E.what());
        FShortCuts.Apply(ActionLists());
        return false;
    }
    FShortCuts.Apply(ActionLists());
    return true;
}

// --- the filter

bool TMainInput::Active(const QWidget* W) const
{
    // An open dialog or popup menu switches the filter off for the window, so keys and clicks
    // meant for them run no commands.
    return W && W->window() == &FMain && QApplication::activeWindow() == &FMain && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget();
}

// A key goes up the parents when the focus ignores it: it is judged once, at the focus (the
// active window when nothing has it).
QWidget* TMainInput::KeyReceiver(QObject* Watched) const
{
    QWidget* Focus = QApplication::focusWidget();
    QWidget* W = Focus ? Focus : QApplication::activeWindow();
    return W && static_cast<QObject*>(W) == Watched && Active(W) ? W : nullptr;
}

// Only receivers known to be widgets are judged, by their address: some receivers (the
// engine's own items) are no widgets and carry no type information to ask.
QWidget* TMainInput::KnownWidget(QObject* Watched, QEvent& Event) const
{
    // Three candidates are tried in turn: the inner widget of the active page, the receiver of the
    // last mouse event, and the widget under the pointer.
    const TEmbeddedWB* Page = FMain.Pages().ActiveBrowser();
    if (Page && Page->focusProxy() && static_cast<QObject*>(Page->focusProxy()) == Watched)
        return Page->focusProxy();
    if (FReceiver && static_cast<QObject*>(FReceiver.data()) == Watched)
        return FReceiver;
    // The cast relies on the caller having let through mouse and wheel events alone.
    const QPoint Global = Event.type() == QEvent::Wheel ? static_cast<QWheelEvent&>(Event).globalPosition().toPoint()
                                                        : static_cast<QMouseEvent&>(Event).globalPosition().toPoint();
    QWidget* Under = QApplication::widgetAt(Global);
    return Under && static_cast<QObject*>(Under) == Watched ? Under : nullptr;
}

bool TMainInput::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type Type = Event->type();
    // Events sent by ReplayHeldPress and EdgeScroll come through this filter too. Unless they
    // pass, a replayed right press would be held back again and never reach the page.
    if (FReplaying)
        return false;
    if (Type == QEvent::ShortcutOverride) {
        // A key this filter runs is claimed before Qt's own shortcuts see it (a menu's Alt and
        // letter, a label's buddy key), so its press comes here and the focus rule holds.
        QWidget* W = KeyReceiver(Watched);
        if (!W)
            return false;
        bool Claimed = false;
        // The answer comes back through a captured flag that starts as false, so a call that
        // breaks off leaves the key to the focused widget. The calls below work the same way.
        GuardedCall([&] { Claimed = ClaimsKey(W, *static_cast<QKeyEvent*>(Event)); });
        if (Claimed)
            Event->accept();
        return Claimed;
    }
    if (Type == QEvent::KeyPress) {
        // Keys the program itself hands to a widget (a command sending End to the page) are
        // deliveries, not the user's input: they go where they were sent.
        if (!Event->spontaneous())
            return false;
        QWidget* W = KeyReceiver(Watched);
        if (!W)
            return false;
        auto* Key = static_cast<QKeyEvent*>(Event);
        // Any other key pressed while Alt is down clears the flag: Alt sets it, F clears it, and
        // letting go of Alt then shows nothing. Repeats of a held key are left out, so holding Alt
        // long does not matter.
        if (!Key->isAutoRepeat())
            FAltAlone = Key->key() == Qt::Key_Alt;
        bool Handled = false;
        GuardedCall([&] { Handled = HandleKey(W, *Key); });
        return Handled;
    }
    if (Type == QEvent::KeyRelease) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (!Event->spontaneous() || Key->key() != Qt::Key_Alt || Key->isAutoRepeat() || !KeyReceiver(Watched))
            return false;
        // Alt pressed and let go with nothing between shows a hidden menu bar.
        const bool Alone = FAltAlone;
        FAltAlone = false;
        // The release is swallowed only if it brought the menu bar back; with the bar already
        // showing it goes on as usual.
        return Alone && ShowHiddenMenuBar();
    }
    if (Type == QEvent::ContextMenu) {
        // The engine's own menu comes from the replayed press; the one Qt makes of a held-back
        // press must not open.
        const TEmbeddedWB* Page = FMain.Pages().ActiveBrowser();
        // A menu asked for from the keyboard has another reason and passes.
        return FHeld.Valid && Page && static_cast<QObject*>(Page->focusProxy()) == Watched &&
               static_cast<QContextMenuEvent*>(Event)->reason() == QContextMenuEvent::Mouse;
    }
    if (!IsMouseType(Type))
        return false;
    // A click made with Alt held counts as something between, like another key.
    if (Type == QEvent::MouseButtonPress)
        FAltAlone = false;
    QWidget* W = KnownWidget(Watched, *Event);
    if (!W)
        return false;
    if (!Active(W)) {
        // A dialog or another window came in the middle of a stroke. What was begun is dropped, so
        // it cannot go on when the window is active again.
        if (FGestures.InGesture() || FGestures.RightDown())
            ResetState();
        return false;
    }
    const TInputMessage Message = ToMessage(*Event);
    bool Handled = false;
    // Remembered for the next event: KnownWidget accepts this receiver again, and PageAt starts
    // from it.
    FReceiver = W;
    GuardedCall([&] {
        // During a gesture the page rules are passed over and the recogniser gets everything. Two
        // answers are kept apart: the return value says whether the recogniser is skipped, Handled
        // whether the event is kept from the widget.
        if (!FGestures.InGesture() && HandleMouse(W, *Event, Message, Handled))
            return;
        FGestures.HandleMessage(Message, Handled);
        // Asked after HandleMessage, because this very move may have started the gesture, and
        // Begin must run before points are added.
        if (FGestures.InGesture() && Message.Kind == TInputMessage::Move)
            FTrail->Extend(Message.Point);
    });
    return Handled;
}

// --- keys

bool TMainInput::InsideBookmarkEditor(const QWidget* W) const
{
    IBookmarkEditForm* Editor = formBookmarkEdit();
    QWidget* Form = Editor ? Editor->formWidget() : nullptr;
    // True for a docked editor only: the form must be a widget of its own inside this window, not
    // the window itself.
    return Form && Form != &FMain && Form->window() == &FMain && Inside(W, Form);
}

bool TMainInput::InsideSideBar(const QWidget* W) const
{
    return Inside(W, FMain.findChild<QWidget*>(QStringLiteral("panelSideBar")));
}

QAction* TMainInput::ShortCutAction(const QKeyEvent& Key, bool BookmarkEditor) const
{
    // A key that names nothing runs nothing (a command without a shortcut is no match for it).
    const QKeySequence Pressed = PressedShortCut(Key);
    if (Pressed.isEmpty())
        return nullptr;
    // In the docked bookmark editor its own keys come first, a key it has greyed included (Alt+S
    // stays its separator); the window's other keys (Alt+K, Ctrl+W) work there as anywhere.
    if (IBookmarkEditForm* Editor = BookmarkEditor ? formBookmarkEdit() : nullptr) {
        bool Taken = false;
        for (QAction* A : Editor->actionsBookmark())
            if (IsShortCutOf(A, Pressed)) {
                if (A->isEnabled())
                    return A;
                // The search goes on, since another action of the editor may have the same key and
                // be enabled. Only when none is does the greyed one block the window's action.
                Taken = true;
            }
        if (Taken)
            return nullptr;
    }
    // Greyed actions are skipped here, so an enabled one further down the list with the same key
    // still runs.
    const TActionList Window = ActionLists().front();
    for (QAction* A : Window)
        if (IsShortCutOf(A, Pressed) && A->isEnabled())
            return A;
    return nullptr;
}

bool TMainInput::MenuBarHidden() const
{
    return FMain.Toolbars().MainMenuBar()->isHidden();
}

bool TMainInput::ShowHiddenMenuBar()
{
    // The result tells the callers whether the key was used up; with the bar already showing it
    // keeps its other meanings.
    if (!MenuBarHidden())
        return false;
    FMain.Toolbars().MainMenuBar()->show();
    return true;
}

// Asks the same questions in the same order as HandleKey does for the shortcut tables, but runs
// nothing. The two must stay in step: a key claimed here and then not run is lost to Qt's own
// shortcuts.
bool TMainInput::ClaimsKey(QWidget* W, const QKeyEvent& Key) const
{
    if (IsMenuBarKey(Key) && MenuBarHidden())
        return true;
    if (TCommandShortcutFilter::IsTextBox(W) && TCommandShortcutFilter::IsEditingKey(Key))
        return false;
    if (TreeTakesKey(W, Key))
        return false;
    return ShortCutAction(Key, InsideBookmarkEditor(W)) != nullptr;
}

bool TMainInput::TreeTakesKey(const QWidget* W, const QKeyEvent& Key) const
{
    // The editor is asked only for keys pressed inside it; elsewhere the answer is false.
    IBookmarkEditForm* Editor = InsideBookmarkEditor(W) ? formBookmarkEdit() : nullptr;
    return Editor && Editor->TreeTakesKey(W, Key);
}

bool TMainInput::HandleKey(QWidget* W, QKeyEvent& Key)
{
    const int K = Key.key();
    // Keys of the number pad carry a flag of their own, which must not count as a modifier.
    const Qt::KeyboardModifiers M = Key.modifiers() & ~Qt::KeypadModifier;
    // While the menu bar is hidden F10 brings it back, wherever the focus is; shown, the key
    // is the shortcut tables' like any other.
    if (IsMenuBarKey(Key) && ShowHiddenMenuBar())
        return true;
    // F5 takes no routing of its own: it is the window's refresh wherever the focus is.
    if (K == Qt::Key_F5) {
        // False keeps the editor's actions out even when the focus is in it. This also comes
        // before the text box test, so F5 works while typing.
        QAction* A = ShortCutAction(Key, false);
        if (A)
            A->trigger();
        return A != nullptr;
    }
    // These Ctrl keys have fixed meanings except in the middle panel of the side bar, where they
    // go straight to the tests further down.
    if (M.testFlag(Qt::ControlModifier) && !Inside(W, FMain.findChild<QWidget*>(QStringLiteral("panelSideBarMiddle")))) {
        if (K == Qt::Key_Backspace) {
            // Back only: a shortcut bound to the same key would run it twice.
            if (QAction* Back = FMain.Actions().Action(u"actionBrowserBack"); Back && Back->isEnabled())
                Back->trigger();
            // A text box still gets the key (it deletes a word there).
            return !TCommandShortcutFilter::IsTextBox(W);
        }
        if (K == Qt::Key_Tab || K == Qt::Key_Backtab) {
            const int Count = FMain.Pages().TabStrip()->Tabs()->Count();
            if (Count > 0) {
                const int Current = FMain.Pages().TabStrip()->ActiveIndex();
                // Qt reports Shift+Tab as Backtab, so either sign means backwards.
                const bool Previous = M.testFlag(Qt::ShiftModifier) || K == Qt::Key_Backtab;
                // The step wraps round: with three tabs, 2 goes on to 0 and 0 goes back to 2. With
                // no active tab (-1) forwards gives 0 and backwards the last one.
                FMain.Pages().ActivateBrowserTab(Previous ? (Current <= 0 ? Count - 1 : Current - 1)
                                                          : (Current + 1 >= Count ? 0 : Current + 1));
            }
            // The key still reaches the focused control.
            return false;
        }
        if (K == Qt::Key_F4 && FMain.Pages().HasActiveBrowser()) {
            if (QAction* Close = FMain.Actions().Action(u"actionBrowserTabClose"))
                FMain.Actions().Execute(Close);
            // With a page open the key is used up even if the action is not found. Without a page
            // it is looked up in the shortcut tables like other keys.
            return true;
        }
    }
    // A text box keeps its editing keys; elsewhere a command's shortcut wins over the control.
    if (TCommandShortcutFilter::IsTextBox(W) && TCommandShortcutFilter::IsEditingKey(Key))
        return false;
    if (TreeTakesKey(W, Key))
        return false;
    QAction* A = ShortCutAction(Key, InsideBookmarkEditor(W));
    if (!A)
        return false;
    A->trigger();
    return true;
}

// --- mouse

bool TMainInput::MouseRulesApply(const QWidget* W) const
{
    Q_UNUSED(W);
    const TMainPages& Pages = FMain.Pages();
    // The rules need a visible page area with a loaded document, and the focus outside the side
    // bar. The widget that received the event plays no part.
    return Pages.PageArea()->isVisible() && Pages.HasActiveHTMLDocument() && !InsideSideBar(QApplication::focusWidget());
}

bool TMainInput::OverPagePanel(const QPoint& Global) const
{
    const QWidget* Panel = FMain.PagePanel();
    return Panel->isVisible() && Panel->rect().contains(Panel->mapFromGlobal(Global));
}

TEmbeddedWB* TMainInput::PageAt(const QPoint& Global) const
{
    // The last receiver is used while the point still lies in it; otherwise the widget at that
    // point is looked up.
    QWidget* Under = FReceiver && FReceiver->rect().contains(FReceiver->mapFromGlobal(Global)) ? FReceiver.data()
                                                                                             : QApplication::widgetAt(Global);
    // The receiver is usually a widget inside the page, so the parents are climbed until a page is
    // met. A page standing anywhere but directly in the page area gives null, and OnRightDown then
    // allows no gesture.
    for (QWidget* W = Under; W; W = W->parentWidget())
        if (auto* Page = qobject_cast<TEmbeddedWB*>(W))
            return Page->parentWidget() == FMain.Pages().PageArea() ? Page : nullptr;
    return nullptr;
}

QAction* TMainInput::MouseAction(int Which) const
{
    const TWendlarixOptions* O = FMain.MainOptions();
    // Without options there is no action, and the callers treat that like a button with nothing
    // assigned.
    return O ? O->Browser->Mouse->GetAction(TBrowserMouseAction(Which)) : nullptr;
}

void TMainInput::RunAction(QAction* A)
{
    // Null and greyed actions are passed over, so callers hand in the result of a lookup
    // unchecked.
    if (A && A->isEnabled())
        A->trigger();
}

void TMainInput::Sensor(const QPoint& Global)
{
    const QWidget* Client = FMain.findChild<QWidget*>(QStringLiteral("panelClient2"));
    const QWidget* Tabs = FMain.findChild<QWidget*>(QStringLiteral("tabsSideBar"));
    const QWidget* Bar = FMain.findChild<QWidget*>(QStringLiteral("panelSideBar"));
    const TWendlarixOptions* O = FMain.MainOptions();
    // Works only while both the side bar and its tabs are out of sight and the option is on. A
    // panel that does not exist counts as out of sight.
    if (!Client || (Tabs && Tabs->isVisible()) || (Bar && Bar->isVisible()) || !O ||
        !O->SideBar->GetBoolean(OptionIndex::SideBar::SensorEnabled))
        return;
    const QPoint P = Client->mapFromGlobal(Global);
    // The strip is x 0 to 3 at the left edge, over the full height of the client panel. This runs
    // for mouse moves, so it must stay cheap.
    if (P.x() >= 0 && P.x() < SensorWidth && P.y() >= 0 && P.y() < Client->height())
        RunAction(FMain.Actions().Action(u"actionVisualChangePanelSizeRight"));
}

bool TMainInput::EdgeScroll(const QPoint& Global)
{
    const TWendlarixOptions* O = FMain.MainOptions();
    TEmbeddedWB* Page = FMain.Pages().ActiveBrowser();
    if (!O || !Page || !O->Browser->Mouse->GetBoolean(OptionIndex::BrowserMouse::DoubleClickScroll))
        return false;
    // In screen coordinates, because Global is given in them.
    const QRect Area(Page->mapToGlobal(QPoint(0, 0)), Page->size());
    const int Band = EdgeScrollBand(Area, Page->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                                    O->Browser->Mouse->GetInteger(OptionIndex::BrowserMouse::DoubleClickScrollThreshold),
                                    Global);
    if (Band == 0)
        return false;
    // The key goes to the page itself, never to another window.
    QWidget* Target = Page->focusProxy() ? Page->focusProxy() : Page;
    Target->setFocus();
    const Qt::Key K = Band < 0 ? Qt::Key_Home : Qt::Key_End;
    QKeyEvent Press(QEvent::KeyPress, K, Qt::NoModifier);
    QKeyEvent Release(QEvent::KeyRelease, K, Qt::NoModifier);
    FReplaying = true;
    // The guard puts the flag back however the function is left; if it stayed set, the filter
    // would ignore all input from then on.
    const auto Done = qScopeGuard([this] { FReplaying = false; });
    QCoreApplication::sendEvent(Target, &Press);
    QCoreApplication::sendEvent(Target, &Release);
    return true;
}

void TMainInput::ReplayHeldPress(QWidget* W, QMouseEvent& Release)
{
    FReplaying = true;
    const auto Done = qScopeGuard([this] { FReplaying = false; });
    // The press goes to the widget that first received it, at its old position, so the page sees
    // the click where it began. If that widget is gone, just the release is sent.
    if (FHeld.Valid && FHeld.Target) {
        QMouseEvent Press(QEvent::MouseButtonPress, FHeld.Local, FHeld.Global, Qt::RightButton, Qt::RightButton,
                          FHeld.Modifiers);
        QCoreApplication::sendEvent(FHeld.Target, &Press);
    }
    // While this is set, eventFilter swallows the page's mouse context menu; cleared, the menu
    // that follows the click can open.
    FHeld.Valid = false;
    QMouseEvent Copy(QEvent::MouseButtonRelease, Release.position(), Release.globalPosition(), Qt::RightButton,
                     Release.buttons(), Release.modifiers());
    // The page gets this copy in place of the original, which the callers swallow by setting
    // Handled. Letting both through would give it two releases.
    QCoreApplication::sendEvent(W, &Copy);
}

// The rules of the page area; true when the message is done with (it does not go on to the
// gesture recogniser).
bool TMainInput::HandleMouse(QWidget* W, QEvent& Event, const TInputMessage& Message, bool& Handled)
{
    if (Message.Kind == TInputMessage::Move) {
        // Moves feed the edge sensor and then go on, since the recogniser builds its strokes from
        // them.
        Sensor(Message.Point);
        return false;
    }
    const bool RightPress = Message.Kind == TInputMessage::Press && Message.Button == Qt::RightButton;
    const bool RightRelease = Message.Kind == TInputMessage::Release && Message.Button == Qt::RightButton;
    if (!MouseRulesApply(W)) {
        // The recogniser holds back a right press wherever the rules stand: a press it held
        // and that made no gesture still reaches the page, with its release.
        if (RightPress) {
            auto& E = static_cast<QMouseEvent&>(Event);
            FHeld = THeldPress{W, E.position(), E.globalPosition(), E.modifiers(), true};
        } else if (RightRelease && FGestures.RightDown()) {
            ReplayHeldPress(W, static_cast<QMouseEvent&>(Event));
            // This release does not reach the recogniser, so it has to be told that the button is
            // up, after RightDown was read.
            FGestures.Reset();
            Handled = true;
            return true;
        }
        return false;
    }
    QAction* Chosen = nullptr;
    // Comes before the test for the page panel, so that letting go outside the panel also clears
    // FLeftDown.
    if (Message.Kind == TInputMessage::Release && Message.Button == Qt::LeftButton) {
        if (FLeftDown && (FGestures.RightDown() || FChordRight)) {
            Chosen = MouseAction(maRightWithLeftClick);
            // The right button is still down at this point. Its release belongs to the chord and
            // must not open a menu.
            FSuppressRightRelease = true;
            FChordRight = false;
            // The chord took the click: the release does not reach the page either.
            Handled = true;
        }
        FLeftDown = false;
        FGestures.Reset();
        RunAction(Chosen);
        // A plain left release gives false here and goes on to the recogniser and the page.
        return Handled;
    }
    if (!OverPagePanel(Message.Point))
        return false;
    switch (Message.Kind) {
    case TInputMessage::Press:
        switch (Message.Button) {
        case Qt::LeftButton:
            FLeftDown = true;
            // A left click made while a right press waits is the chord's, not the page's.
            if (FGestures.RightDown()) {
                Handled = true;
                return true;
            }
            return false;
        case Qt::RightButton: {
            auto& E = static_cast<QMouseEvent&>(Event);
            FHeld = THeldPress{W, E.position(), E.globalPosition(), E.modifiers(), true};
            if (FLeftDown && FMain.Pages().HasActiveBrowser()) {
                // Left held, then right pressed: the release that comes first decides. Left first
                // runs the maRightWithLeftClick action, right first opens the extended menu.
                FChordRight = true;
                Handled = true;
                return true;
            }
            return false;
        }
        case Qt::MiddleButton:
            Chosen = MouseAction(maWheelClick);
            FMain.Pages().SetNewWindowRequested(false);
            // The engine opens a link clicked with the middle button in a background page
            // itself; the click stays with the page, which also keeps its other uses of it.
            if (Chosen && Chosen->objectName() == u"actionOpenNewBrowser")
                return false;
            // Goes to the common end, where a missing action leaves the click to the page.
            break;
        case Qt::BackButton:
            // The side buttons act on release. A press made outside the page panel sets no flag,
            // so its release runs nothing.
            FSide1Down = true;
            Handled = true;
            return true;
        case Qt::ForwardButton:
            FSide2Down = true;
            Handled = true;
            return true;
        default:
            return false;
        }
        break;
    case TInputMessage::Release:
        if (Message.Button == Qt::RightButton) {
            // Set by the left-click chord and by the wheel, which have used up the right button
            // already. The held press is dropped, not replayed.
            if (FSuppressRightRelease) {
                FSuppressRightRelease = false;
                FGestures.Reset();
                FHeld.Valid = false;
                Handled = true;
            }
            // A right click while the left button is held over a page: the extended menu in
            // place of the page's own, and the left button's press is used up by it.
            if (FLeftDown && FChordRight && FMain.Pages().HasActiveBrowser()) {
                FLeftDown = FChordRight = false;
                FHeld.Valid = false;
                FGestures.Reset();
                PopupExtendedContextMenu(FMain, Message.Point);
                Handled = true;
                return true;
            }
            if (FGestures.RightDown() || FLeftDown || FChordRight) {
                FChordRight = false;
                // Nothing came of the press, so it was a plain right click: the page now gets
                // press and release together.
                ReplayHeldPress(W, static_cast<QMouseEvent&>(Event));
                FGestures.Reset();
                Handled = true;
                return true;
            }
            FHeld.Valid = false;
            return false;
        }
        if (Message.Button == Qt::BackButton || Message.Button == Qt::ForwardButton) {
            if (Message.Button == Qt::BackButton && FSide1Down)
                Chosen = MouseAction(ma4thClick);
            else if (Message.Button == Qt::ForwardButton && FSide2Down)
                Chosen = MouseAction(ma5thClick);
            FSide1Down = FSide2Down = false;
            Handled = true;
            RunAction(Chosen);
            return true;
        }
        // The press ran the action and was kept from the page, so its release is kept back too.
        // The condition must match the one at the press.
        if (Message.Button == Qt::MiddleButton && MouseAction(maWheelClick) &&
            MouseAction(maWheelClick)->objectName() != u"actionOpenNewBrowser") {
            Handled = true;
            return true;
        }
        return false;
    case TInputMessage::DoubleClick:
        if (Message.Button == Qt::LeftButton) {
            // The scroll bands at the page's edge win; elsewhere the action assigned to the double
            // click is used.
            if (EdgeScroll(Message.Point)) {
                Handled = true;
                return true;
            }
            Chosen = MouseAction(maLeftDblClick);
        } else if (Message.Button == Qt::RightButton) {
            Chosen = MouseAction(maRightDblClick);
        }
        break;
    case TInputMessage::Wheel: {
        // The wheel alone belongs to the page; it is taken only while the right button is held.
        if (!FGestures.RightDown())
            return false;
        FGestures.SetWheelUsed(true);
        FSuppressRightRelease = true;
        const TWendlarixOptions* O = FMain.MainOptions();
        // Without options 1 stands in, which switches tabs.
        const int Wheel = O ? O->Browser->Mouse->GetInteger(OptionIndex::BrowserMouse::WheelAction) : 1;
        const bool Up = Message.WheelDelta > 0;
        if (Wheel == 2) {
            // A turn up moves the view 40 pixels to the right, a turn down 40 to the left.
            if (TEmbeddedWB* Page = FMain.Pages().ActiveBrowser())
                Page->page()->runJavaScript(Up ? QStringLiteral("window.scrollBy(40, 0)")
                                               : QStringLiteral("window.scrollBy(-40, 0)"));
            Handled = true;
            return true;
        }
        Chosen = FMain.Actions().Action(WheelActionName(Wheel, Up));
        break;
    }
    default:
        return false;
    }
    if (!Chosen)
        return false;
    // The event counts as used even if the action is greyed and RunAction skips it, so the page
    // does not react in its place.
    Handled = true;
    RunAction(Chosen);
    return true;
}

void TMainInput::ResetState()
{
    // Everything that spans several events is cleared together. A new flag of that kind belongs
    // here too, or it would survive a change of window.
    FAltAlone = false;
    FLeftDown = FSuppressRightRelease = FSide1Down = FSide2Down = FChordRight = false;
    FHeld.Valid = false;
    FGestures.Reset();
    FTrail->End();
    ShowGestureHint(QString());
}

// --- gestures

void TMainInput::WireGestures()
{
    FGestures.OnRightDown = [this](TMouseGestureManager*, const QPoint& Point, bool& Allow) {
        // Allow is the answer to the recogniser: a right press that is not over a page starts no
        // gesture.
        Allow = PageAt(Point) != nullptr;
    };
    FGestures.OnGestureStart = [this](TMouseGestureManager*, const QPoint& Point, bool&) {
        // The stroke is recognised only after some movement, so the line starts at the held press
        // and the next call joins it to the current point.
        FTrail->Begin(FHeld.Valid ? FHeld.Global.toPoint() : Point);
        FTrail->Extend(Point);
        // The held press made a gesture: it is never replayed.
        FHeld.Valid = false;
    };
    FGestures.OnGestureChange = [this](TMouseGestureManager*, const QString& Gesture) { ShowGestureHint(Gesture); };
    FGestures.OnGesture = [this](TMouseGestureManager*, const QString& Gesture) {
        // The trail goes first, whether or not the stroke names a command.
        FTrail->End();
        if (Gesture.isEmpty()) {
            ShowGestureHint(QString());
            return;
        }
        QAction* A = FShortCuts.FindByGesture(Gesture);
        ShowGestureHint(QString());
        // The command runs last, when trail and hint are already gone; a stroke without a command
        // gives null, which RunAction ignores.
        RunAction(A);
    };
}

void TMainInput::ShowGestureHint(const QString& Gesture)
{
    TMainStatusPanels* Panels = TMainStatusPanels::Of(FMain);
    if (!Panels)
        return;
    if (Gesture.isEmpty()) {
        Panels->ShowGestureHint(QString());
        return;
    }
    QString Caption;
    if (QAction* A = FShortCuts.FindByGesture(Gesture)) {
        const QString Text = A->text();
        // The text is cut at the first bracket, so "Back(&B)" shows as "(Back)"; a text without
        // one is shown whole. With no command for the stroke so far, the caption stays empty.
        Caption = u'(' + Text.left(Text.indexOf(u'(') < 0 ? Text.size() : Text.indexOf(u'(')) + u')';
    }
    Panels->ShowGestureHint(SGestureHint.arg(TMouseGestureManager::GestureToNames(Gesture, false), Caption));
}

// --- life cycle

void CreateMainInput(TformMain& Main)
{
    // A second call finds the first object and makes no other. The window is its parent and
    // deletes it.
    if (!TMainInput::Of(Main))
        new TMainInput(Main);
}

void InstallInputHooks(TformMain& Main)
{
    // The object must exist by now, as the result of Of is used without a check; the same holds
    // for LoadShortcutTables below.
    TMainInput::Of(Main)->InstallHooks();
}

void LoadShortcutTables(TformMain& Main)
{
    TMainInput::Of(Main)->LoadShortcutTables();
}
