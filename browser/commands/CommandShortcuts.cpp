#include "browser/commands/CommandShortcuts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEngineView>

TCommandShortcutFilter::TCommandShortcutFilter(QWidget& Window, std::function<QAction*(const QKeyEvent&)> Commands,
                                               std::function<QAction*(bool Forward)> SideButton)
    : QObject(&Window), FWindow(Window), FCommands(std::move(Commands)), FSideButton(std::move(SideButton))
{
    qApp->installEventFilter(this);
}

TCommandShortcutFilter::~TCommandShortcutFilter()
{
    qApp->removeEventFilter(this);
}

bool TCommandShortcutFilter::IsEditingKey(const QKeyEvent& Key)
{
    static const QKeySequence::StandardKey Standard[] = {
        QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
        QKeySequence::SelectAll, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument, QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine, QKeySequence::Delete, QKeySequence::Backspace};
    for (QKeySequence::StandardKey S : Standard)
        if (Key.matches(S))
            return true;
    const Qt::KeyboardModifiers Mods = Key.modifiers() & ~Qt::KeypadModifier;
    if (Key.key() == Qt::Key_Escape && Mods == Qt::NoModifier)
        return true;
    // Enter, whatever is held with it, is the box's own key: the address box goes with
    // Ctrl+Shift+Enter, which on the page is the highlight's shortcut.
    if (Key.key() == Qt::Key_Return || Key.key() == Qt::Key_Enter)
        return true;
    // The word moves of every platform, and the paragraph moves of a multi-line box.
    if ((Mods == Qt::ControlModifier || Mods == (Qt::ControlModifier | Qt::ShiftModifier)) &&
        (Key.key() == Qt::Key_Left || Key.key() == Qt::Key_Right || Key.key() == Qt::Key_Up || Key.key() == Qt::Key_Down))
        return true;
    return false;
}

bool TCommandShortcutFilter::IsPageWidget(const QWidget* Widget)
{
    for (const QWidget* W = Widget; W; W = W->parentWidget())
        if (qobject_cast<const QWebEngineView*>(W))
            return true;
    return false;
}

bool TCommandShortcutFilter::IsTextBox(const QWidget* Widget)
{
    if (auto* Combo = qobject_cast<const QComboBox*>(Widget))
        return Combo->isEditable();
    if (auto* Edit = qobject_cast<const QLineEdit*>(Widget))
        return !Edit->isReadOnly();
    if (auto* Edit = qobject_cast<const QTextEdit*>(Widget))
        return !Edit->isReadOnly();
    if (auto* Edit = qobject_cast<const QPlainTextEdit*>(Widget))
        return !Edit->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(Widget) != nullptr;
}

// Only the widget a key or a side button goes to first is judged; the event is not asked of
// any other receiver, since some (the page's own items) are no widgets and carry no type
// information.
bool TCommandShortcutFilter::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type Type = Event->type();
    if (Type == QEvent::ShortcutOverride) {
        QWidget* W = QApplication::focusWidget();
        if (!W || static_cast<QObject*>(W) != Watched || W->window() != &FWindow)
            return false;
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (IsTextBox(W) && IsEditingKey(*Key)) {
            // Accepted: the key goes to the box as a key press, not to a shortcut.
            Key->accept();
            return true;
        }
        if (IsPageWidget(W) && FCommands && FCommands(*Key)) {
            // Not accepted: the shortcut map runs the command.
            Key->ignore();
            return true;
        }
        return false;
    }
    if (Type != QEvent::MouseButtonPress && Type != QEvent::MouseButtonRelease)
        return false;
    auto* Mouse = static_cast<QMouseEvent*>(Event);
    if (Mouse->button() != Qt::BackButton && Mouse->button() != Qt::ForwardButton)
        return false;
    QWidget* W = QApplication::widgetAt(Mouse->globalPosition().toPoint());
    if (!W || static_cast<QObject*>(W) != Watched || W->window() != &FWindow)
        return false;
    // The press runs the command; the release goes nowhere else either.
    if (Type == QEvent::MouseButtonPress && FSideButton)
        if (QAction* A = FSideButton(Mouse->button() == Qt::ForwardButton); A && A->isEnabled())
            A->trigger();
    return true;
}
