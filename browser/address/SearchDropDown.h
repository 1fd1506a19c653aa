#pragma once
// The two lists that drop down under the search bar: the search-text history with the engine
// each text was searched with (columns "テキスト" and "検索エンジン"), and the search engines
// with their groups. A pop-up window that closes on a choice (Enter, Space, a release on a row)
// and on any click elsewhere; the owner is told once, before the window goes, and copies the
// choice out then. Its size is kept in the options section of its kind, under "Width"/"Height"
// or, while the owner window is maximized, "Width.Maximized"/"Height.Maximized"; the size kept
// is the unrolled one, whenever the window closes.

#include <QFrame>
#include <QKeySequence>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QVariantAnimation;
class TCustomNode;
class TImageList;
class TIniTree;
class TSearchEngineNode;
class TSearchEngineTree;
class TSearchTextTree;

class TSearchDropDown : public QFrame {
    Q_OBJECT
public:
    enum TKind { dkSearchText, dkSearchEngine };
    TSearchDropDown(TKind Kind, QWidget* Owner);
    ~TSearchDropDown() override;

    TKind Kind() const { return FKind; }
    QString SectionName() const;
    void LoadSettings(TIniTree* Options, bool OwnerMaximized);
    void SaveSettings(TIniTree* Options, bool OwnerMaximized) const;

    // Opens under Edit with a row per search text of Tree.
    void DropDown(QWidget* Edit, const TImageList* Images, TSearchTextTree* Tree);
    // Opens under Edit with the engine tree, Current selected and centred.
    void DropDown(QWidget* Edit, const TImageList* Images, TCustomNode* Current, TSearchEngineTree* Tree);

    // The choice, valid once the window was told to close: a search text with its engine, or
    // an engine. Nothing chosen: Chosen() is false.
    bool Chosen() const { return FChosen; }
    const QString& ChosenText() const { return FChosenText; }
    TCustomNode* ChosenNode() const { return FChosenNode; }

    // Told once, when the window closes (chosen or not), before it is destroyed.
    std::function<void(TSearchDropDown* Sender)> OnClosed;
    // The key that opened the list closes it again (the list has the keys while it shows).
    QKeySequence ToggleKey;

    QTreeWidget* List() const { return FList; }
    // Where a window of Size opens under an edit box whose rectangle on the screen is Edit:
    // 2 pixels left of and below its bottom-left corner, moved back inside Screen.
    static QPoint Placement(const QRect& Edit, const QSize& Size, const QRect& Screen);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void Show(QWidget* Edit);
    bool Choose(QTreeWidgetItem* Item);
    void AddEngineRows(QTreeWidgetItem* Parent, TCustomNode* Group, const TImageList* Images, TCustomNode* Current);
    // The edges within 8 pixels of Point that a press there resizes (no top edge).
    Qt::Edges EdgesAt(const QPoint& Point) const;

    TKind FKind;
    QTreeWidget* FList = nullptr;
    QPointer<QVariantAnimation> FUnroll;
    // The size the window has once unrolled: read from the options, or the user's by dragging
    // an edge. The unrolling steps are not it.
    QSize FFullSize;
    bool FChosen = false;
    bool FToldClosed = false;
    QString FChosenText;
    TCustomNode* FChosenNode = nullptr;
    Qt::Edges FResizing;
    QRect FResizeStart;
    QPoint FResizePoint;
};
