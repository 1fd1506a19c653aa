#pragma once
// What the window takes when links, files or text are dropped on it: on the address box the
// first line fills the box, on the search box it fills the box and is searched, on the page tabs
// the tab's page (a new page on free space) goes to it, a tab dragged from the same strip moves
// there, and on the empty page area every line opens in a page of its own. The source is never
// asked to delete anything (the drop is a copy). A locked page's tab refuses the drop, and so
// does every target for a drop that holds no line it can take: the source is told that nothing
// was done.

#include "browser/address/AddressList.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QDragMoveEvent;
class QMimeData;
class QWidget;
class TformMain;

// At most this many lines of one drop open pages; a longer text is cut. A longer line than an
// address the address box keeps is refused.
constexpr int DropMaxLines = 64;
constexpr int DropMaxLineLength = AddressListMaxLength;

// The lines of a drop: its links (every non-file address of a URL list, else the link of
// text/x-moz-url), else the paths of its files, else its text split into lines; trimmed, empty
// lines dropped. Lines that would run in the current page ("javascript:", "vbscript:",
// "data:") are left out.
QStringList DroppedLines(const QMimeData& Data);

class TMainDropTargets : public QObject {
    Q_OBJECT
public:
    explicit TMainDropTargets(TformMain& Window);
    // Starts taking drops on Target (and on its text box, for a combo box).
    void Register(QWidget* Target);
    // A link dragged over the side bar's tab strip opens the bookmark page (the first tab) and
    // its tree, so it can be dropped there; over any other tab it is refused.
    void RegisterSideTabs();
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Accepts(QWidget* Target, const QPoint& Point) const;
    // Answers whether the drop was taken.
    bool Drop(QWidget* Target, const QPoint& Point, const QMimeData& Data, bool Shift);
    bool SideTabsDragOver(QDragMoveEvent& Event);
    TformMain& FWindow;
    QWidget* FSideTabs = nullptr;
};
