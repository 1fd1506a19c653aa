/*
 * Runs in-place editing of one cell of an item view, with a base class that controls the sequence
 * and subclasses that supply the input widget and turn its content into a value and back. Prepare
 * makes the widget once, parents it to the view's viewport, fills it and places it; Begin shows
 * it. End or Cancel then closes the edit, called by the owner or by the event filter that watches
 * the widget's keys and focus. Both finish in StopEditing, which detaches the widget so that the
 * next Prepare can use it again. FStopping is shared by all these steps and keeps the focus
 * changes made while closing from closing a second time.
 */
#include "controls/CustomEditLink.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>
#include <QTreeView>

#include <QScopedValueRollback>

TCustomEditLink::TCustomEditLink() = default;

TCustomEditLink::~TCustomEditLink()
{
    // A link freed while editing drops the control without taking its value.
    FStopping = true;
    // The subclass part of the object is already gone here, so the filter must come off before the
    // delete: a focus loss reaching End could call the pure virtual Value.
    if (FEditControl) {
        FEditControl->removeEventFilter(this);
        delete FEditControl.data();
    }
}

// "TMemoEditLink" gives "Memo" and "TEditEditLink" gives "Edit"; a name without the prefix or the
// suffix keeps that part as it is.
QString TCustomEditLink::EditorName(const char* ClassName)
{
    QString S = QString::fromLatin1(ClassName);
    if (S.startsWith(u'T'))
        S.remove(0, 1);
    if (S.endsWith(QStringLiteral("EditLink")))
        S.chop(8);
    return S;
}

bool TCustomEditLink::Prepare(QAbstractItemView* Tree, const QModelIndex& Node)
{
    if (FStopping)
        return false;
    FTree = Tree;
    FNode = Node;
    // The control is made at most once in the link's life. If CreateEditControl gave none, or the
    // control was destroyed since, later calls return false instead of making another.
    if (!FCreated) {
        FCreated = true;
        FEditControl = CreateEditControl();
    }
    if (!FEditControl)
        return false;
    FEditControl->hide();
    // The parent has to be the viewport, not the view, because visualRect and the header's section
    // positions are in viewport coordinates.
    FEditControl->setParent(Tree->viewport());
    FEditControl->installEventFilter(this);
    SetValue(Node.data(Qt::EditRole));
    SetEditBounds(Tree->visualRect(Node));
    // Runs last, so a subclass finds the control already filled and placed.
    PrepareEditControl();
    return true;
}

bool TCustomEditLink::Begin()
{
    if (FStopping || !FEditControl)
        return false;
    FEditControl->show();
    FEditControl->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TCustomEditLink::End()
{
    if (FStopping)
        return false;
    // Hiding the control below makes it lose the focus, which would call End again from the event
    // filter. The guard resets the flag on return, so the link can be prepared for another cell.
    QScopedValueRollback<bool> Guard(FStopping, true);
    // FNode is a persistent index: it follows its cell when rows move and turns invalid when the
    // row is removed, in which case the default path writes nothing.
    if (OnNewValue)
        OnNewValue(this, FNode, FNode.column(), FEditControl);
    else if (FTree && FNode.isValid())
        FTree->model()->setData(FNode, Value(), Qt::EditRole);
    StopEditing();
    return true;
}

bool TCustomEditLink::Cancel()
{
    if (FStopping)
        return false;
    // Set before the hide, whose focus loss would otherwise take the value that is being dropped.
    QScopedValueRollback<bool> Guard(FStopping, true);
    if (FEditControl)
        FEditControl->hide();
    if (OnCancelled)
        OnCancelled(this);
    StopEditing();
    return true;
}

QRect TCustomEditLink::Bounds() const
{
    return FEditControl ? FEditControl->geometry() : QRect();
}

void TCustomEditLink::StopEditing()
{
    if (!FEditControl)
        return;
    FEditControl->removeEventFilter(this);
    FEditControl->hide();
    if (FTree)
        FTree->setFocus(Qt::OtherFocusReason);
    // Without a parent the control no longer dies with the view; the link keeps it for the next
    // Prepare and deletes it in its destructor.
    FEditControl->setParent(nullptr);
}

void TCustomEditLink::SetEditBounds(QRect R)
{
    // Stretched to the right edge of the column; a right-aligned column from its left edge.
    if (auto* View = qobject_cast<QTreeView*>(FTree.data())) {
        QHeaderView* H = View->header();
        const int Col = FNode.column();
        const int Left = H->sectionViewportPosition(Col);
        // QRect's right edge is inclusive: a column at 100 that is 80 wide ends at 179.
        R.setRight(Left + H->sectionSize(Col) - 1);
        const QVariant Align = FNode.data(Qt::TextAlignmentRole);
        if (Align.isValid() && (Qt::Alignment(Align.toInt()) & Qt::AlignRight))
            R.setLeft(Left);
    }
    if (FEditControl)
        FEditControl->setGeometry(R);
}

bool TCustomEditLink::EditKeyDown(QKeyEvent* Key)
{
    switch (Key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The Enter key of the numeric pad carries KeypadModifier, which must not count as a
        // modifier here.
        if (Key->modifiers() & ~Qt::KeypadModifier)
            return false;
        End();
        return true;
    case Qt::Key_Escape:
        Cancel();
        return true;
    default:
        return false;
    }
}

bool TCustomEditLink::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != FEditControl)
        return false;
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Tab || Key->key() == Qt::Key_Backtab)
            return true;
        if (ArrowsMoveCaret && (Key->key() == Qt::Key_Up || Key->key() == Qt::Key_Down)) {
            QKeyEvent Moved(QEvent::KeyPress, Key->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right, Key->modifiers());
            // The replacement event passes through this same filter, where Left and Right match no
            // case and so go on to the control.
            QApplication::sendEvent(FEditControl, &Moved);
            return true;
        }
        return EditKeyDown(Key);
    }
    case QEvent::ShortcutOverride: {
        // Enter and Esc belong to the editor, not to a default button or shortcut.
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Escape || Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
            // Accepting the override makes Qt send the key on as an ordinary KeyPress, which then
            // reaches EditKeyDown.
            Event->accept();
            return true;
        }
        return false;
    }
    case QEvent::FocusOut: {
        // Focus that moves into the control's own parts or popups (a combo list) does not end
        // editing.
        auto Inside = [this](QWidget* W) {
            // With no focus widget, as when another application becomes active, the loop does not
            // run and the focus counts as outside.
            for (; W; W = W->parentWidget())
                if (W == FEditControl)
                    return true;
            return false;
        };
        if (!FStopping && !Inside(QApplication::focusWidget()) && !Inside(QApplication::activePopupWidget()))
            End();
        return false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

QWidget* TEditEditLink::CreateEditControl()
{
    auto* E = new QLineEdit;
    E->setFrame(false);
    return E;
}

QVariant TEditEditLink::Value() const
{
    return static_cast<QLineEdit*>(EditControl())->text();
}

void TEditEditLink::SetValue(const QVariant& V)
{
    static_cast<QLineEdit*>(EditControl())->setText(V.toString());
}

QWidget* TMaskEditLink::CreateEditControl()
{
    auto* E = static_cast<QLineEdit*>(TEditEditLink::CreateEditControl());
    // Set before SetValue runs, so the cell's text is fitted to the mask as it is loaded.
    E->setInputMask(FMask);
    return E;
}

QWidget* TSpinEditLink::CreateEditControl()
{
    auto* S = new TLinkSpnEdit;
    // A spin box starts with the range 0 to 99, which would clamp the cell's number.
    S->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return S;
}

QVariant TSpinEditLink::Value() const
{
    auto* S = static_cast<QSpinBox*>(EditControl());
    // Takes in typed text that the box has not yet turned into its value.
    S->interpretText();
    return S->value();
}

void TSpinEditLink::SetValue(const QVariant& V)
{
    static_cast<QSpinBox*>(EditControl())->setValue(V.toInt());
}

QWidget* TComboEditLink::CreateEditControl()
{
    auto* C = new QComboBox;
    C->addItems(FItems);
    return C;
}

bool TComboEditLink::EditKeyDown(QKeyEvent* Key)
{
    auto* C = static_cast<QComboBox*>(EditControl());
    // While the list is open the keys go to the combo box, so Enter picks an entry and Esc closes
    // the list without ending the edit.
    if (C->view() && C->view()->isVisible())
        return false;
    return TCustomEditLink::EditKeyDown(Key);
}

QVariant TComboEditLink::Value() const
{
    return static_cast<QComboBox*>(EditControl())->currentText();
}

void TComboEditLink::SetValue(const QVariant& V)
{
    auto* C = static_cast<QComboBox*>(EditControl());
    // The match is on the whole text and respects case.
    const int I = C->findText(V.toString());
    if (I >= 0)
        C->setCurrentIndex(I);
}

// ---------------------------------------------------------------------------------------------

TSizeGrip::TSizeGrip(QWidget* Parent) : QWidget(Parent)
{
    setCursor(Qt::SizeFDiagCursor);
    // A press on the grip leaves the focus, and so the caret, in the memo.
    setFocusPolicy(Qt::NoFocus);
    const int S = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    resize(S, S);
}

void TSizeGrip::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    QStyleOptionSizeGrip Opt;
    Opt.initFrom(this);
    Opt.corner = Qt::BottomRightCorner;
    style()->drawControl(QStyle::CE_SizeGrip, &Opt, &P, this);
}

void TSizeGrip::mousePressEvent(QMouseEvent* E)
{
    if (E->button() != Qt::LeftButton)
        return;
    FDragging = true;
    // Global coordinates, because the grip moves with the corner it resizes and local ones would
    // shift during the drag.
    FStart = E->globalPosition().toPoint();
    FStartSize = parentWidget()->size();
}

void TSizeGrip::mouseMoveEvent(QMouseEvent* E)
{
    if (!FDragging)
        return;
    const QPoint D = E->globalPosition().toPoint() - FStart;
    // Measured from the size at the press, not from the last move, so clamping adds no drift. From
    // 200 x 60, a drag of (30, -50) gives 230 x 16.
    parentWidget()->resize(std::max(16, FStartSize.width() + D.x()), std::max(16, FStartSize.height() + D.y()));
}

void TSizeGrip::mouseReleaseEvent(QMouseEvent*)
{
    FDragging = false;
}

TGripMemo::TGripMemo(QWidget* Parent) : QPlainTextEdit(Parent), FGrip(new TSizeGrip(this))
{
    FGrip->show();
}

void TGripMemo::resizeEvent(QResizeEvent* E)
{
    QPlainTextEdit::resizeEvent(E);
    // One pixel in from the bottom-right corner.
    FGrip->move(width() - FGrip->width() - 1, height() - FGrip->height() - 1);
    // Keeps the grip above the memo's viewport and scroll bars, which share that corner.
    FGrip->raise();
}

QWidget* TMemoEditLink::CreateEditControl()
{
    return new TGripMemo;
}

void TMemoEditLink::PrepareEditControl()
{
    static_cast<TGripMemo*>(EditControl())->setFrameShape(QFrame::NoFrame);
}

void TMemoEditLink::SetEditBounds(QRect R)
{
    // One preferred side is enough to turn off the doubling; the other side then stays the cell's.
    if (PreferredWidth > 0 || PreferredHeight > 0) {
        if (PreferredWidth > 0)
            R.setWidth(PreferredWidth);
        if (PreferredHeight > 0)
            R.setHeight(PreferredHeight);
    } else {
        R.setHeight(R.height() * 2);
    }
    if (Tree()) {
        const QRect Client = Tree()->viewport()->rect();
        // Moved up before it is clipped, so a low cell still gets the full height: with a client
        // bottom of 299, a memo from 280 to 319 moves to 260 to 299. One taller than the view is
        // cut to it, and one too wide is cut at the right, not shifted.
        if (R.bottom() > Client.bottom())
            R.translate(0, -(R.bottom() - Client.bottom()));
        R = R.intersected(Client);
    }
    // The memo keeps its own width; the base would stretch it to the column.
    if (EditControl())
        EditControl()->setGeometry(R);
}

QVariant TMemoEditLink::Value() const
{
    return static_cast<QPlainTextEdit*>(EditControl())->toPlainText();
}

void TMemoEditLink::SetValue(const QVariant& V)
{
    static_cast<QPlainTextEdit*>(EditControl())->setPlainText(V.toString());
}

QWidget* TDateEditLink::CreateEditControl()
{
    return new QDateTimeEdit;
}

QVariant TDateEditLink::Value() const
{
    return static_cast<QDateTimeEdit*>(EditControl())->dateTime();
}

void TDateEditLink::SetValue(const QVariant& V)
{
    // A value that cannot become a date and time is not passed to the control.
    if (V.canConvert<QDateTime>())
        static_cast<QDateTimeEdit*>(EditControl())->setDateTime(V.toDateTime());
}

QWidget* TCheckEditLink::CreateEditControl()
{
    return new QCheckBox;
}

QVariant TCheckEditLink::Value() const
{
    return static_cast<QCheckBox*>(EditControl())->isChecked();
}

void TCheckEditLink::SetValue(const QVariant& V)
{
    static_cast<QCheckBox*>(EditControl())->setChecked(V.toBool());
}

QWidget* THotKeyEditLink::CreateEditControl()
{
    return new QKeySequenceEdit;
}

QVariant THotKeyEditLink::Value() const
{
    return static_cast<QKeySequenceEdit*>(EditControl())->keySequence().toString();
}

void THotKeyEditLink::SetValue(const QVariant& V)
{
    static_cast<QKeySequenceEdit*>(EditControl())->setKeySequence(QKeySequence(V.toString()));
}
