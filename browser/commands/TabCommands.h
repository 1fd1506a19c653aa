#pragma once
// The tab commands: creating pages, reopening the page closed last, closing tabs one by one or
// in bulk, moving between tabs and the small buttons at the end of the tab strip.
//
// Which tabs a bulk close closes, in which order and after which question, is decided by
// TTabCommands over a small tab model, so the orders are tested without pages; the window's own
// model (TabCommandsMain.cpp) binds it to the page set.

#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QPoint;
class QWidget;
class TCommandHandlers;
class TformMain;

// The tabs as the tab commands see them: indexes are positions in the tab strip.
class ITabModel {
public:
    virtual ~ITabModel() = default;
    virtual int TabCount() const = 0;
    // -1 while no tab is active.
    virtual int ActiveIndex() const = 0;
    // The tab whose menu was opened (-1 = none); a command that works on the target resets it.
    virtual int TargetIndex() const = 0;
    virtual void SetTargetIndex(int Index) = 0;
    // The page of the tab has been shown since it was opened.
    virtual bool IsRead(int Index) const = 0;
    // Closes the tab unless its page is navigate-locked; when the active tab closes, the next
    // active one is chosen (its left neighbour when SelectLeft).
    virtual void CloseTab(int Index, bool SelectLeft) = 0;
    // Makes the tab active (also when it is active already).
    virtual void ActivateTab(int Index) = 0;
    // The strip shows more than one line of tabs / scrolls by Delta pixels.
    virtual bool ShowsSeveralLines() const = 0;
    virtual void ScrollStrip(int Delta) = 0;
    // The window is being destroyed: the bulk closes ask nothing then.
    virtual bool Destroying() const = 0;
    // The Confirms option (an index of the Confirm group) that enables a question.
    virtual bool ConfirmEnabled(int Option) const = 0;
    virtual void SetConfirmEnabled(int Option, bool Value) = 0;
    // Asks Text with Yes and No and the "do not show again" box unticked: true on Yes;
    // AskAgain is false when the box was ticked.
    virtual bool ConfirmWithCheck(const QString& Text, bool& AskAgain) = 0;
};

namespace TabCommandTexts {
inline const QString ConfirmCloseAll = QStringLiteral("すべてのウインドウを閉じます。よろしいですか？");
inline const QString ConfirmCloseDeactiveAll = QStringLiteral("対象のウインドウ以外をすべて閉じます。よろしいですか？");
inline const QString ConfirmCloseLeftAll =
    QStringLiteral("対象のウインドウの左にあるウインドウをすべて閉じます。よろしいですか？");
inline const QString ConfirmCloseRightAll =
    QStringLiteral("対象のウインドウの右にあるウインドウをすべて閉じます。よろしいですか？");
inline const QString ConfirmCloseRead = QStringLiteral("既読のウインドウをすべて閉じます。よろしいですか？");
}  // namespace TabCommandTexts

// The strip scrolls by this many pixels per click of a scroll button.
constexpr int TabStripScrollStep = 16;

class TTabCommands {
public:
    explicit TTabCommands(ITabModel& Model) : FModel(Model) {}

    // The target tab when there is one (the target is reset), else the active tab.
    int TakeTarget();

    void actionBrowserTabCloseExecute();
    void actionBrowserTabClose2Execute();
    void actionTabControlCloseExecute();
    void actionBrowserTabCloseAllExecute();
    void actionBrowserTabCloseDeactiveAllExecute();
    void actionBrowserTabCloseLeftExecute();
    void actionBrowserTabCloseRightExecute();
    void actionBrowserTabCloseReadExecute();
    // Delta +1 (next) or -1 (previous); the strip wraps around at both ends.
    void actionBrowserTabNextExecute(int Delta);
    // Delta -1 (left) or +1 (right).
    void actionScrollleftexecute() { ScrollBy(-1); }
    void actionTabControlScrollRightExecute() { ScrollBy(1); }

private:
    // Asks Text when Option is on, stores the answer's check box in Option, and answers
    // whether to go on.
    bool Ask(int Option, const QString& Text);
    void ScrollBy(int Direction);
    ITabModel& FModel;
};

// The tab list of the tab-list button: one item per tab in order with the tab's caption, the
// active one ticked; choosing an item hands Activate the item's position in Captions. The menu's
// former items are removed first.
void FillTabListMenu(QMenu& Menu, const QStringList& Captions, int ActiveIndex, std::function<void(int)> Activate);
// The tab-list button's click: the menu of Main's tabs pops up below Button's lower-left corner,
// its items at most half a screen wide, and is emptied once it has closed. No tabs: nothing. An
// item activates the tab of its own page wherever it stands by then, and nothing once that page
// is gone.
void btnTabControlPagesClick(TformMain& Main, QMenu& Menu, QWidget* Button);

void RegisterTabCommands(TCommandHandlers& Table, TformMain& Main);
