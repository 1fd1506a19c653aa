/*
 * Builds a window's actions from the command table and keeps two indexes, by name and by state
 * key, that both lead to a row number. That number is also the action's place in FActions, so list
 * and table must stay in step. A trigger goes through Execute() to DefOf() for its row and on to
 * the handler table, while UpdateStates() takes the opposite way and writes the rules' results
 * into the actions.
 */
#include "browser/commands/ActionRegistry.h"
#include "browser/input/ShortCutText.h"

#include "platform/ImageList.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QWidget>

namespace {

// Whether a key's rule ever sets the tick: asked with every fact on that a tick may need.
bool RuleChecks(int StateKey)
{
    TCommandStateFacts F;
    F.HasActivePage = F.HTMLDocument = F.HasBody = true;
    // What counts is whether the rule has an opinion on the tick, not which one: a value of false
    // makes the action checkable too.
    return CommandStateRule(StateKey, 100, F).Checked.has_value();
}

}  // namespace

// The window is parent to the registry and to the actions created here, and so deletes them.
// Handlers is kept by reference and must stay alive as long as commands can run.
TActionRegistry::TActionRegistry(QWidget& Window, const TCommandHandlers& Handlers)
    : QObject(&Window), FWindow(Window), FHandlers(Handlers)
{
    setObjectName(QStringLiteral("actionsMain"));
    const auto Table = CommandTable();
    FActions.reserve(Table.size());
    for (size_t I = 0; I < Table.size(); ++I) {
        const TCommandDef& D = Table[I];
        const QString Name = D.NameText();
        // Only direct children are searched, so an action of the same name inside a child widget
        // is not taken over.
        QAction* A = Window.findChild<QAction*>(Name, Qt::FindDirectChildrenOnly);
        if (!A) {
            A = new QAction(&Window);
            A->setObjectName(Name);
        }
        A->setText(D.CaptionText());
        A->setStatusTip(D.HintText());
        // Without a hint the caption serves, less its mnemonic mark: "&Open" shows as "Open".
        A->setToolTip(D.HintText().isEmpty() ? QString(D.CaptionText()).remove(u'&') : D.HintText());
        // The table's key names are the shortcut files' ("Enter" is the main Enter key, not the
        // keypad's as Qt reads it); names only Qt knows are read as Qt reads them.
        const QString Keys = QString::fromLatin1(D.ShortCut);
        const QKeySequence FileKeys = ShortCutFromFileText(Keys);
        A->setShortcut(!FileKeys.isEmpty() ? FileKeys : QKeySequence::fromString(Keys, QKeySequence::PortableText));
        A->setEnabled(D.StartEnabled);
        A->setVisible(D.StartVisible);
        if (RuleChecks(D.StateKey()))
            A->setCheckable(true);
        // Shortcuts work wherever the window has the focus, with or without a menu showing them.
        Window.addAction(A);
        connect(A, &QAction::triggered, this, [this, A] { Execute(A); });
        FByName.insert(Name, int(I));
        // Several rows may share a state key; the test keeps the first, as insert() would replace
        // it with the last.
        if (!FByKey.contains(D.StateKey()))
            FByKey.insert(D.StateKey(), int(I));
        FActions.push_back(A);
    }
}

QAction* TActionRegistry::Action(QStringView Name) const
{
    if (Name == u"actionBrowserTabBack")
        Name = u"actionBrowserBack";
    else if (Name == u"actionBrowserTabForward")
        Name = u"actionBrowserForward";
    const auto It = FByName.constFind(Name.toString());
    return It == FByName.cend() ? nullptr : FActions[size_t(*It)];
}

QAction* TActionRegistry::Action(int StateKey) const
{
    const auto It = FByKey.constFind(StateKey);
    return It == FByKey.cend() ? nullptr : FActions[size_t(*It)];
}

const TCommandDef* TActionRegistry::DefOf(const QAction* Action) const
{
    if (!Action)
        return nullptr;
    const auto It = FByName.constFind(Action->objectName());
    // The pointer is compared as well, because a foreign action may bear a command's name.
    return It != FByName.cend() && FActions[size_t(*It)] == Action ? &Def(*It) : nullptr;
}

void TActionRegistry::SetImages(const TImageList* Images, const TImageList* DisabledImages)
{
    for (size_t I = 0; I < FActions.size(); ++I) {
        const int Index = Def(int(I)).ImageIndex;
        // A skipped action keeps the icon it had.
        if (!Images || Index < 0 || Index >= Images->Count())
            continue;
        QIcon Icon(QPixmap::fromImage(Images->Image(Index)));
        // Without a disabled picture Qt derives a greyed one from the normal icon.
        if (DisabledImages && Index < DisabledImages->Count())
            Icon.addPixmap(QPixmap::fromImage(DisabledImages->Image(Index)), QIcon::Disabled);
        FActions[I]->setIcon(Icon);
    }
}

void TActionRegistry::FillHints()
{
    // Cleared first, since a multimap would otherwise hold each hint again after a second call.
    FHints.clear();
    for (QAction* A : FActions)
        if (!A->statusTip().isEmpty())
            FHints.emplace(A->statusTip(), A);
}

QAction* TActionRegistry::ActionOfHint(const QString& Hint) const
{
    const auto It = FHints.find(Hint);
    return It == FHints.end() ? nullptr : It->second;
}

void TActionRegistry::Execute(QAction* Action) const
{
    const TCommandDef* D = DefOf(Action);
    if (D)
        FHandlers.Run(TCommandInvocation{Action, D->NameText(), D->StateKey(), D->Param});
}

void TActionRegistry::UpdateStates(const TCommandStateFacts& Facts)
{
    for (size_t I = 0; I < FActions.size(); ++I) {
        const TCommandDef& D = Def(int(I));
        const TCommandStateChange C = CommandStateRule(D.StateKey(), D.Param, Facts);
        QAction* A = FActions[I];
        if (C.Enabled && A->isEnabled() != *C.Enabled)
            A->setEnabled(*C.Enabled);
        // An empty result means the rule has no say, and the tick stays. setChecked() emits
        // toggled and not triggered, so an update does not run the command.
        if (C.Checked && A->isCheckable() && A->isChecked() != *C.Checked)
            A->setChecked(*C.Checked);
    }
}
