/*
 * Carries out one edit operation on the widget that has the keyboard focus when the command runs.
 * RunEditOperation tests the target for each kind of control in turn, and the first match gets the
 * operation through its own call. A target that matches none is sent a Ctrl key press and release
 * instead. The registered handlers differ only in the operation they carry.
 */
#include "browser/commands/EditCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/window/Main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

QWebEnginePage::WebAction PageAction(TEditOperation Operation)
{
    switch (Operation) {
    case TEditOperation::Copy:
        return QWebEnginePage::Copy;
    case TEditOperation::Cut:
        return QWebEnginePage::Cut;
    case TEditOperation::Paste:
        return QWebEnginePage::Paste;
    case TEditOperation::SelectAll:
        return QWebEnginePage::SelectAll;
    case TEditOperation::Undo:
        break;
    }
    // Undo leaves the switch and returns here, so a new enumerator without its own case would act
    // as Undo. ChordKey is built the same way.
    return QWebEnginePage::Undo;
}

Qt::Key ChordKey(TEditOperation Operation)
{
    switch (Operation) {
    case TEditOperation::Copy:
        return Qt::Key_C;
    case TEditOperation::Cut:
        return Qt::Key_X;
    case TEditOperation::Paste:
        return Qt::Key_V;
    case TEditOperation::SelectAll:
        return Qt::Key_A;
    case TEditOperation::Undo:
        break;
    }
    return Qt::Key_Z;
}

// A template because QLineEdit, QTextEdit and QPlainTextEdit share these five slot names but no
// base class that declares them.
template <class Edit>
void RunOnEdit(Edit* E, TEditOperation Operation)
{
    switch (Operation) {
    case TEditOperation::Copy:
        E->copy();
        break;
    case TEditOperation::Cut:
        E->cut();
        break;
    case TEditOperation::Paste:
        E->paste();
        break;
    case TEditOperation::SelectAll:
        E->selectAll();
        break;
    case TEditOperation::Undo:
        E->undo();
        break;
    }
}

// The page a widget belongs to: the focus lies on the engine's own child of the view.
QWebEngineView* ViewOf(QWidget* W)
{
    for (; W; W = W->parentWidget())
        if (auto* View = qobject_cast<QWebEngineView*>(W))
            return View;
    return nullptr;
}

}  // namespace

void RunEditOperation(QWidget* Target, TEditOperation Operation)
{
    if (!Target)
        return;
    if (QWebEngineView* View = ViewOf(Target)) {
        View->page()->triggerAction(PageAction(Operation));
        return;
    }
    // An editable combo box is replaced by its inner line edit, which the next test then catches.
    // One that is not editable has no line edit and ends at the key chord.
    if (auto* Combo = qobject_cast<QComboBox*>(Target); Combo && Combo->lineEdit())
        Target = Combo->lineEdit();
    if (auto* Line = qobject_cast<QLineEdit*>(Target))
        return RunOnEdit(Line, Operation);
    if (auto* Text = qobject_cast<QTextEdit*>(Target))
        return RunOnEdit(Text, Operation);
    if (auto* Plain = qobject_cast<QPlainTextEdit*>(Target))
        return RunOnEdit(Plain, Operation);
    // Only select all is taken here; copy on a tree view goes on to the key chord.
    if (auto* View = qobject_cast<QAbstractItemView*>(Target); View && Operation == TEditOperation::SelectAll)
        return View->selectAll();
    // Any other control knows the chord, not an operation.
    const Qt::Key Key = ChordKey(Operation);
    // Qt's letter keys are consecutive, so Key_C gives 'a' + 2 = 'c' as the event's text.
    const QString Letter(QChar(u'a' + (Key - Qt::Key_A)));
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::ControlModifier, Letter);
    QKeyEvent Release(QEvent::KeyRelease, Key, Qt::ControlModifier, Letter);
    QCoreApplication::sendEvent(Target, &Press);
    QCoreApplication::sendEvent(Target, &Release);
}

void RegisterEditCommands(TCommandHandlers& Table, TformMain&)
{
    const std::pair<const char16_t*, TEditOperation> Commands[] = {
        {u"actionEditCopy", TEditOperation::Copy},         {u"actionEditCut", TEditOperation::Cut},
        {u"actionEditPaste", TEditOperation::Paste},       {u"actionEditSelectAll", TEditOperation::SelectAll},
        {u"actionEditUndo", TEditOperation::Undo}};
    // The focus widget is looked up at each invocation, not at registration. It is null when no
    // widget of the application has the focus, and RunEditOperation then does nothing.
    for (const auto& [Name, Operation] : Commands)
        Table.Add(QString::fromUtf16(Name),
                  [Operation = Operation](const TCommandInvocation&) { RunEditOperation(QApplication::focusWidget(), Operation); });
}
