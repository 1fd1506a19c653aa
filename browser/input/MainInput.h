#pragma once
// The main window's input: one application event filter that sees keys and mouse messages
// before any control (pages included: the engine's input widget is a child of the page) while
// the main window is the active window with no dialog or menu in front. It runs a few fixed
// Ctrl keys, the user's shortcut keys (the bookmark editor's while the focus is inside it),
// the side-bar sensor at the left edge, the mouse actions and chords over the pages, edge
// double-click scrolling and wheel actions with the right button held; last, everything goes
// to the gesture recogniser. The window's actions carry their shortcuts for the menus to show,
// but in a context Qt never fires: the keys are matched here, so the focus rule between text
// boxes and commands is applied in one place.

#include "browser/input/MouseGestureManager.h"
#include "browser/input/ShortCutManager.h"

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRect>
#include <QString>
#include <vector>

class QAction;
class QKeyEvent;
class QMouseEvent;
class QWidget;
class TEmbeddedWB;
class TGestureTrail;
class TformMain;

// Which band of the page area a left double click falls in: -1 the top band (jump to the
// top), 1 the bottom band (jump to the end), 0 the inner area or the scroll-bar strip.
int EdgeScrollBand(const QRect& Area, int ScrollBarWidth, int Threshold, const QPoint& Point);

// What a wheel turn with the right button held runs by Browser.Mouse/WheelAction: the command
// name (empty for none or for the horizontal scroll of WheelAction 2).
QString WheelActionName(int WheelAction, bool Up);

class TMainInput : public QObject {
    Q_OBJECT
public:
    explicit TMainInput(TformMain& Main);
    ~TMainInput() override;
    static TMainInput* Of(const TformMain& Main);

    // Installs the application filter and takes the actions' shortcuts out of Qt's own map.
    void InstallHooks();
    // The default table (the data folder's, else the shipped one, then copied), then
    // ShortCut.ini over it, and the shortcuts pushed into the actions. A ShortCut.ini that
    // cannot be read is logged, kept as it is and never written over.
    void LoadShortcutTables();
    // Writes ShortCut.ini and applies the table. False (with the user's message in Error) when
    // the file could not be written or failed to read at start; the table is applied either
    // way, so the edits work until the program ends.
    bool SaveShortcutTable(QString& Error);

    TShortCutManager& ShortCuts() { return FShortCuts; }
    TMouseGestureManager& Gestures() { return FGestures; }
    // The main window's action list, then the bookmark editor's when it exists.
    std::vector<TActionList> ActionLists() const;

    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Active(const QWidget* W) const;
    QWidget* KnownWidget(QObject* Watched, QEvent& Event) const;
    // The widget a key event sent to Watched is judged at; absent when it is not the focus (or
    // the active window) of the active main window.
    QWidget* KeyReceiver(QObject* Watched) const;
    bool HandleKey(QWidget* W, QKeyEvent& Key);
    // Whether HandleKey runs a command for Key at W, so Qt's shortcuts must not take it first.
    bool ClaimsKey(QWidget* W, const QKeyEvent& Key) const;
    QAction* ShortCutAction(const QKeyEvent& Key, bool BookmarkEditor) const;
    // The way back to the bars when all but one are hidden (MainToolbars): F10, or Alt pressed
    // and let go alone, shows the menu bar while it is hidden. True when it was hidden.
    bool MenuBarHidden() const;
    bool ShowHiddenMenuBar();
    bool InsideBookmarkEditor(const QWidget* W) const;
    // A key the docked editor's tree at W takes for itself: no window command runs for it.
    bool TreeTakesKey(const QWidget* W, const QKeyEvent& Key) const;
    bool InsideSideBar(const QWidget* W) const;
    bool MouseRulesApply(const QWidget* W) const;
    bool HandleMouse(QWidget* W, QEvent& Event, const TInputMessage& Message, bool& Handled);
    bool OverPagePanel(const QPoint& Global) const;
    void Sensor(const QPoint& Global);
    bool EdgeScroll(const QPoint& Global);
    void ReplayHeldPress(QWidget* W, QMouseEvent& Release);
    void RunAction(QAction* A);
    QAction* MouseAction(int Which) const;
    void ResetState();
    void WireGestures();
    void ShowGestureHint(const QString& Gesture);
    TEmbeddedWB* PageAt(const QPoint& Global) const;

    TformMain& FMain;
    TShortCutManager FShortCuts;
    TMouseGestureManager FGestures;
    TGestureTrail* FTrail = nullptr;
    bool FInstalled = false;
    bool FReplaying = false;
    bool FShortCutFileFailed = false;
    // The input state of the hook, all clear at start and after the window loses the focus.
    bool FLeftDown = false;
    bool FSuppressRightRelease = false;
    bool FSide1Down = false, FSide2Down = false;
    // Alt is down and no other key or button was pressed since.
    bool FAltAlone = false;
    // The right press held back from the page, to be replayed when it makes no gesture.
    struct THeldPress {
        QPointer<QWidget> Target;
        QPointF Local, Global;
        Qt::KeyboardModifiers Modifiers;
        bool Valid = false;
    } FHeld;
    // The widget the message being handled went to.
    QPointer<QWidget> FReceiver;
    // A right press that waits for a chord (made while the left button was down).
    bool FChordRight = false;
};

// The life-cycle steps of the window that belong to its input.
void CreateMainInput(TformMain& Main);
void InstallInputHooks(TformMain& Main);
void LoadShortcutTables(TformMain& Main);
