#pragma once
// Cell editors of tree views: an edit link wraps one input control, places it on a cell of the
// view, and ends editing by the keys the system's tree views use:
// - Enter without a modifier ends editing once (the value is taken); Enter with a modifier goes
//   to the control (a newline in a memo);
// - Esc cancels; an open combo list keeps Enter and Esc for itself;
// - Tab goes nowhere: it neither moves to the next cell nor leaves the control;
// - Up and Down move the caret like Left and Right in the single-line links;
// - losing the focus ends editing with the value taken, once.
// Stopping guards against re-entry while the link ends or cancels.
//
// The link is driven by its owner: Prepare (view, cell), Begin, then End or Cancel. At End the
// owner hears OnNewValue (the link, the cell, the control); without a handler the link writes
// the control's value into the model's EditRole.

#include <QAbstractItemView>
#include <QModelIndex>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>

#include <functional>

class QAbstractItemView;
class QComboBox;

class TCustomEditLink : public QObject {
    Q_OBJECT
public:
    TCustomEditLink();
    ~TCustomEditLink() override;

    QWidget* EditControl() const { return FEditControl; }
    QAbstractItemView* Tree() const { return FTree; }
    QModelIndex Node() const { return FNode; }
    int Column() const { return FNode.column(); }
    bool Stopping() const { return FStopping; }

    // False while stopping or without a control; otherwise the control is placed on the cell,
    // hidden until Begin.
    bool Prepare(QAbstractItemView* Tree, const QModelIndex& Node);
    // Shows and focuses the control.
    bool Begin();
    // Takes the value; false when the link was already stopping.
    bool End();
    bool Cancel();
    QRect Bounds() const;
    void SetBounds(const QRect& R) { SetEditBounds(R); }

    // The class name without its leading "T" and its trailing "EditLink".
    static QString EditorName(const char* ClassName);

    std::function<void(TCustomEditLink* Sender, const QModelIndex& Node, int Column, QWidget* Editor)> OnNewValue;
    std::function<void(TCustomEditLink* Sender)> OnCancelled;

protected:
    virtual QWidget* CreateEditControl() = 0;
    virtual void PrepareEditControl() {}
    // Key presses of the control; true when the key was used up.
    virtual bool EditKeyDown(QKeyEvent* Key);
    virtual void StopEditing();
    virtual void SetEditBounds(QRect R);
    // The control's value as the model takes it.
    virtual QVariant Value() const = 0;
    virtual void SetValue(const QVariant& V) = 0;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Up and Down become Left and Right (single-line links).
    bool ArrowsMoveCaret = false;

private:
    QPointer<QWidget> FEditControl;
    QPointer<QAbstractItemView> FTree;
    QPersistentModelIndex FNode;
    bool FStopping = false;
    bool FCreated = false;
};

class TEditEditLink : public TCustomEditLink {
    Q_OBJECT
protected:
    QWidget* CreateEditControl() override;
    void PrepareEditControl() override { ArrowsMoveCaret = true; }
    QVariant Value() const override;
    void SetValue(const QVariant& V) override;
};

class TMaskEditLink : public TEditEditLink {
    Q_OBJECT
public:
    explicit TMaskEditLink(QString Mask) : FMask(std::move(Mask)) {}
protected:
    QWidget* CreateEditControl() override;
private:
    QString FMask;
};

// A spin box that lets Enter and Esc reach the link's key handling.
class TLinkSpnEdit : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
};

class TSpinEditLink : public TCustomEditLink {
    Q_OBJECT
protected:
    QWidget* CreateEditControl() override;
    QVariant Value() const override;
    void SetValue(const QVariant& V) override;
};

class TComboEditLink : public TCustomEditLink {
    Q_OBJECT
public:
    explicit TComboEditLink(QStringList Items) : FItems(std::move(Items)) {}
protected:
    QWidget* CreateEditControl() override;
    bool EditKeyDown(QKeyEvent* Key) override;
    QVariant Value() const override;
    void SetValue(const QVariant& V) override;
private:
    QStringList FItems;
};

// The square in the bottom-right corner of its parent that resizes the parent when dragged;
// never below 16 x 16.
class TSizeGrip : public QWidget {
    Q_OBJECT
public:
    explicit TSizeGrip(QWidget* Parent);
    bool Dragging() const { return FDragging; }
protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
private:
    bool FDragging = false;
    QPoint FStart;
    QSize FStartSize;
};

class TGripMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TGripMemo(QWidget* Parent = nullptr);
    TSizeGrip* Grip() const { return FGrip; }
protected:
    void resizeEvent(QResizeEvent* E) override;
private:
    TSizeGrip* FGrip;
};

class TMemoEditLink : public TCustomEditLink {
    Q_OBJECT
public:
    // 0 = none.
    int PreferredWidth = 0;
    int PreferredHeight = 0;
protected:
    QWidget* CreateEditControl() override;
    void PrepareEditControl() override;
    // The preferred size, else twice the height; kept inside the view's client area.
    void SetEditBounds(QRect R) override;
    QVariant Value() const override;
    void SetValue(const QVariant& V) override;
};

class TDateEditLink : public TCustomEditLink {
    Q_OBJECT
protected:
    QWidget* CreateEditControl() override;
    QVariant Value() const override;
    void SetValue(const QVariant& V) override;
};

class TCheckEditLink : public TCustomEditLink {
    Q_OBJECT
protected:
    QWidget* CreateEditControl() override;
    QVariant Value() const override;
    void SetValue(const QVariant& V) override;
};

class THotKeyEditLink : public TCustomEditLink {
    Q_OBJECT
protected:
    QWidget* CreateEditControl() override;
    QVariant Value() const override;
    void SetValue(const QVariant& V) override;
};
