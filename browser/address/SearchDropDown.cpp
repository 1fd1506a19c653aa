/*
 * Builds a pop-up list in one of two kinds, lets the user resize it by its edges, and reports a
 * choice through OnClosed. A DropDown call fills the rows from a tree and hands over to Show,
 * which places the window and unrolls it. Keys and mouse events of the list come in through the
 * event filter and end in Choose, which stores the choice and closes; hiding then tells the owner.
 * LoadSettings belongs before DropDown, since Show takes the size at that moment as the full one.
 * Rows hold plain node pointers, so the tree's nodes must outlive the open list.
 */
#include "browser/address/SearchDropDown.h"

#include "Common/GeneralNodes.h"
#include "Common/IniTrees.h"
#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"
#include "platform/ImageList.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int FrameWidth = 3;
constexpr int SizingEdge = 8;
// Each filled row carries two values in column 0: its node as a plain pointer, and whether a press
// or key may choose it.
constexpr int NodeRole = Qt::UserRole + 1;
constexpr int ChoosableRole = Qt::UserRole + 2;

// An index that is negative or past the last picture gives an empty icon, so a node without a
// picture still gets its row.
QIcon ImageOf(const TImageList* Images, int Index)
{
    if (!Images || Index < 0 || Index >= Images->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(Images->Image(Index)));
}

}  // namespace

// Qt::Popup makes this a top-level window that receives the presses made outside it, which is how
// a click elsewhere can close it.
TSearchDropDown::TSearchDropDown(TKind Kind, QWidget* Owner) : QFrame(Owner, Qt::Popup | Qt::FramelessWindowHint), FKind(Kind)
{
    setObjectName(Kind == dkSearchText ? QStringLiteral("formSearchTextDropDown") : QStringLiteral("formSearchEngineDropDown"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A press on the box that opened the list only closes it: the press is not handed on to
    // the box, which would open the list again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::Box);
    setMinimumWidth(64);
    // Without tracking, moves would arrive only while a button is held, and the cursor could not
    // show the sizing edges beforehand.
    setMouseTracking(true);
    resize(Kind == dkSearchText ? QSize(439, 271) : QSize(252, 423));
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    FList = new QTreeWidget(this);
    FList->setObjectName(Kind == dkSearchText ? QStringLiteral("vtSearchText") : QStringLiteral("vtSearchEngine"));
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setFocusPolicy(Qt::StrongFocus);
    if (Kind == dkSearchText) {
        FList->setHeaderLabels({QStringLiteral("テキスト"), QStringLiteral("検索エンジン")});
        FList->setRootIsDecorated(false);
        // The text column takes up the spare width while the engine column starts at 180 pixels.
        FList->header()->setStretchLastSection(false);
        FList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        FList->header()->resizeSection(1, 180);
    } else {
        FList->setHeaderHidden(true);
        FList->setMouseTracking(true);
    }
    Layout->addWidget(FList);
    // Keys go to the list itself but mouse events go to its viewport, so both need the filter.
    FList->installEventFilter(this);
    FList->viewport()->installEventFilter(this);
    // Switching to another program closes the list without a choice.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State != Qt::ApplicationActive && isVisible())
            close();
    });
}

TSearchDropDown::~TSearchDropDown()
{
    // A window destroyed without being hidden still tells its owner.
    if (!FToldClosed && OnClosed) {
        FToldClosed = true;
        OnClosed(this);
    }
}

QString TSearchDropDown::SectionName() const
{
    return FKind == dkSearchText ? QStringLiteral("SearchTextDropdown") : QStringLiteral("SearchEngineDropdown");
}

// A missing or zero width or height leaves the current one as it is, which is the constructor's
// default for a new window.
void TSearchDropDown::LoadSettings(TIniTree* Options, bool OwnerMaximized)
{
    if (!Options || !Options->SelectSection(SectionName()))
        return;
    const QString Suffix = OwnerMaximized ? QStringLiteral(".Maximized") : QString();
    const int W = Options->ReadInteger(QStringLiteral("Width") + Suffix, 0);
    const int H = Options->ReadInteger(QStringLiteral("Height") + Suffix, 0);
    // A size from the file is bounded: no window larger than a large screen.
    resize(W > 0 ? std::min(W, 8192) : width(), H > 0 ? std::min(H, 8192) : height());
}

void TSearchDropDown::SaveSettings(TIniTree* Options, bool OwnerMaximized) const
{
    if (!Options)
        return;
    const QString Suffix = OwnerMaximized ? QStringLiteral(".Maximized") : QString();
    // The window may close halfway through unrolling, when size() is only a step; FFullSize is
    // invalid until Show has run, and then size() serves.
    const QSize Size = FFullSize.isValid() ? FFullSize : size();
    Options->OpenSection(SectionName());
    Options->WriteInteger(QStringLiteral("Width") + Suffix, Size.width());
    Options->WriteInteger(QStringLiteral("Height") + Suffix, Size.height());
}

// Only the right and bottom sides are tested. With a screen 1920 wide starting at 0, an edit box
// at 1600 and a window 439 wide, x starts at 1598, ends 117 pixels too far right and moves back to
// 1481. The + 1 terms are there because QRect's right() and bottom() name the last pixel inside.
QPoint TSearchDropDown::Placement(const QRect& Edit, const QSize& Size, const QRect& Screen)
{
    QPoint P(Edit.left() - 2, Edit.bottom() + 1 + 2);
    if (P.x() + Size.width() > Screen.right() + 1)
        P.rx() -= P.x() + Size.width() - (Screen.right() + 1);
    if (P.y() + Size.height() > Screen.bottom() + 1)
        P.ry() -= P.y() + Size.height() - (Screen.bottom() + 1);
    return P;
}

void TSearchDropDown::DropDown(QWidget* Edit, const TImageList* Images, TSearchTextTree* Tree)
{
    FList->clear();
    for (int I = 0; Tree && I < Tree->Root()->ChildCount(); ++I) {
        auto* N = dynamic_cast<TSearchTextNode*>(Tree->Root()->Children(I));
        if (!N)
            continue;
        // A text without an engine keeps an empty second column and can still be chosen.
        auto* Row = new QTreeWidgetItem(FList, {N->Text, N->Engine ? N->Engine->Title : QString()});
        Row->setData(0, NodeRole, QVariant::fromValue<void*>(N));
        Row->setData(0, ChoosableRole, true);
        if (N->Engine)
            Row->setIcon(1, ImageOf(Images, N->Engine->Icon));
    }
    if (Edit)
        resize(std::max(width(), Edit->width()), height());
    Show(Edit);
}

// Walks Group depth first, calling itself for each nested group with that group's row as the
// parent; a null Parent puts the rows at the top level. Group rows and separators are marked as
// not choosable, and nodes of other kinds get no row.
void TSearchDropDown::AddEngineRows(QTreeWidgetItem* Parent, TCustomNode* Group, const TImageList* Images,
                                    TCustomNode* Current)
{
    for (int I = 0; Group && I < Group->ChildCount(); ++I) {
        TCustomNode* N = Group->Children(I);
        QTreeWidgetItem* Row = nullptr;
        if (auto* E = dynamic_cast<TSearchEngineNode*>(N)) {
            const bool Separator = E->Title == QLatin1String("-");
            Row = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FList);
            Row->setData(0, ChoosableRole, !Separator);
            if (Separator) {
                // A separator is a narrow empty row that cannot be chosen.
                Row->setFlags(Qt::NoItemFlags);
                Row->setSizeHint(0, QSize(0, 6));
            } else {
                Row->setText(0, E->Title);
                Row->setIcon(0, ImageOf(Images, E->Icon));
            }
        } else if (auto* G = dynamic_cast<TGroupNode*>(N)) {
            Row = Parent ? new QTreeWidgetItem(Parent, {G->Title}) : new QTreeWidgetItem(FList, {G->Title});
            Row->setData(0, ChoosableRole, false);
            AddEngineRows(Row, G, Images, Current);
        }
        if (!Row)
            continue;
        Row->setData(0, NodeRole, QVariant::fromValue<void*>(N));
        if (N == Current) {
            FList->setCurrentItem(Row);
            FList->scrollToItem(Row, QAbstractItemView::PositionAtCenter);
        }
    }
}

void TSearchDropDown::DropDown(QWidget* Edit, const TImageList* Images, TCustomNode* Current, TSearchEngineTree* Tree)
{
    FList->clear();
    if (Tree)
        AddEngineRows(nullptr, Tree->Root(), Images, Current);
    // Expanding moves the rows, so the current one is centred again afterwards.
    FList->expandAll();
    if (QTreeWidgetItem* C = FList->currentItem())
        FList->scrollToItem(C, QAbstractItemView::PositionAtCenter);
    Show(Edit);
}

void TSearchDropDown::Show(QWidget* Edit)
{
    QRect EditRect;
    // The screen under the middle of the edit box wins; the primary screen serves when there is no
    // edit box or its middle lies on no screen.
    QScreen* Screen = QGuiApplication::primaryScreen();
    if (Edit) {
        EditRect = QRect(Edit->mapToGlobal(QPoint(0, 0)), Edit->size());
        if (QScreen* S = QGuiApplication::screenAt(EditRect.center()))
            Screen = S;
    }
    const QRect Available = Screen ? Screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const QSize Full = size();
    FFullSize = Full;
    move(Placement(EditRect, Full, Available));
    // The window unrolls from an eighth of its height in eight steps, the list kept at the
    // bottom meanwhile.
    FUnroll = new QVariantAnimation(this);
    FUnroll->setStartValue(std::max(Full.height() / 8, 1));
    FUnroll->setEndValue(Full.height());
    FUnroll->setDuration(120);
    connect(FUnroll, &QVariantAnimation::valueChanged, this, [this, Full](const QVariant& V) {
        // Heights are rounded down to whole steps: for a full height of 271 the step is 33, so a
        // value of 100 gives 99 and the last step is 264. The finished handler adds the missing 7
        // pixels. The lower bound of 1 keeps the division valid for tiny windows.
        const int Step = Full.height() / 8 > 0 ? Full.height() / 8 : 1;
        const int H = std::min(Full.height(), std::max(Step, V.toInt() / Step * Step));
        resize(Full.width(), H);
    });
    connect(FUnroll, &QVariantAnimation::finished, this, [this, Full] { resize(Full); });
    // Shrinking before show() keeps the full-size window from flashing up before the unrolling
    // starts.
    resize(Full.width(), std::max(Full.height() / 8, 1));
    show();
    FList->setFocus(Qt::PopupFocusReason);
    FUnroll->start(QAbstractAnimation::DeleteWhenStopped);
}

// Returns false and leaves the window open for no item, a group or a separator.
bool TSearchDropDown::Choose(QTreeWidgetItem* Item)
{
    if (!Item || !Item->data(0, ChoosableRole).toBool())
        return false;
    auto* Node = static_cast<TCustomNode*>(Item->data(0, NodeRole).value<void*>());
    if (!Node)
        return false;
    // The choice is stored before close(), because closing hides the window and OnClosed reads the
    // choice during that call.
    FChosen = true;
    FChosenNode = Node;
    FChosenText = Item->text(0);
    close();
    return true;
}

bool TSearchDropDown::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FList && Event->type() == QEvent::KeyPress) {
        auto* K = static_cast<QKeyEvent*>(Event);
        if (K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter || K->key() == Qt::Key_Space) {
            const auto Selected = FList->selectedItems();
            // When no row is selected, the current row is tried. The key is consumed even if
            // nothing could be chosen.
            Choose(Selected.isEmpty() ? FList->currentItem() : Selected.first());
            return true;
        }
        if (K->key() == Qt::Key_Escape ||
            (!ToggleKey.isEmpty() && QKeySequence(K->keyCombination()) == ToggleKey)) {
            close();
            return true;
        }
    }
    if (Watched == FList->viewport()) {
        if (Event->type() == QEvent::MouseMove) {
            // Hovering or dragging selects the row under the pointer.
            auto* M = static_cast<QMouseEvent*>(Event);
            if (QTreeWidgetItem* Row = FList->itemAt(M->position().toPoint());
                Row && (M->buttons() & Qt::LeftButton || FKind == dkSearchEngine))
                FList->setCurrentItem(Row);
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            auto* M = static_cast<QMouseEvent*>(Event);
            // A release on a group, a separator or empty space chooses nothing and goes on to the
            // list's own handling.
            if (M->button() == Qt::LeftButton && Choose(FList->itemAt(M->position().toPoint())))
                return true;
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

void TSearchDropDown::hideEvent(QHideEvent* Event)
{
    QFrame::hideEvent(Event);
    // A pop-up hides when the user clicks elsewhere or switches to another program: the owner
    // learns of the close now, and the window goes.
    if (!FToldClosed && OnClosed) {
        // Set before the call, so that a second hide or the destructor does not tell the owner
        // again.
        FToldClosed = true;
        OnClosed(this);
    }
    if (isVisible() == false)
        deleteLater();
}

// The bottom edge combines with a side to form a corner. At a width of 439, x from 431 up counts
// as right and x below 8 as left.
Qt::Edges TSearchDropDown::EdgesAt(const QPoint& P) const
{
    Qt::Edges E;
    if (P.y() >= height() - SizingEdge)
        E |= Qt::BottomEdge;
    if (P.x() >= width() - SizingEdge)
        E |= Qt::RightEdge;
    else if (P.x() < SizingEdge)
        E |= Qt::LeftEdge;
    return E;
}

void TSearchDropDown::mousePressEvent(QMouseEvent* Event)
{
    if (!rect().contains(Event->position().toPoint())) {
        // A press outside the window goes to the base class, which closes a pop-up for it.
        QFrame::mousePressEvent(Event);
        return;
    }
    FResizing = EdgesAt(Event->position().toPoint());
    // Each move is measured from this starting rectangle and pointer position, not from the
    // previous move, so rejected sizes leave no drift.
    FResizeStart = geometry();
    FResizePoint = Event->globalPosition().toPoint();
}

void TSearchDropDown::mouseMoveEvent(QMouseEvent* Event)
{
    if (!FResizing) {
        const Qt::Edges E = EdgesAt(Event->position().toPoint());
        setCursor(E == (Qt::BottomEdge | Qt::RightEdge)  ? Qt::SizeFDiagCursor
                  : E == (Qt::BottomEdge | Qt::LeftEdge) ? Qt::SizeBDiagCursor
                  : E & Qt::BottomEdge                   ? Qt::SizeVerCursor
                  : E                                    ? Qt::SizeHorCursor
                                                         : Qt::ArrowCursor);
        return;
    }
    const QPoint D = Event->globalPosition().toPoint() - FResizePoint;
    QRect R = FResizeStart;
    if (FResizing & Qt::BottomEdge)
        R.setBottom(R.bottom() + D.y());
    if (FResizing & Qt::RightEdge)
        R.setRight(R.right() + D.x());
    if (FResizing & Qt::LeftEdge)
        R.setLeft(R.left() + D.x());
    // A size below the minimum width or below 25 pixels in height (3 * 3 + 16) is ignored, and the
    // window stays at the last accepted one.
    if (R.width() >= minimumWidth() && R.height() >= 3 * FrameWidth + 16) {
        // A size the user sets ends the unrolling.
        if (FUnroll)
            FUnroll->stop();
        setGeometry(R);
        // Keeps the dragged size as the one SaveSettings writes.
        FFullSize = R.size();
    }
}

void TSearchDropDown::mouseReleaseEvent(QMouseEvent* Event)
{
    FResizing = {};
    QFrame::mouseReleaseEvent(Event);
}
