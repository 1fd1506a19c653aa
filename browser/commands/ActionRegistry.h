#pragma once
// The window's actions, one per row of the command table, in table order. Each action is a
// child of the window named after its command (so a look-up by name finds it), carries the
// row's caption, hint, shortcut and start state, and runs the handler registered under its
// name when triggered. The state rules are applied to all of them by one update pass.

#include "browser/commands/CommandHandlers.h"
#include "browser/commands/CommandStates.h"
#include "browser/commands/CommandTable.h"

#include <QHash>
#include <QObject>
#include <map>
#include <vector>

class QAction;
class QWidget;
class TImageList;

class TActionRegistry : public QObject {
    Q_OBJECT
public:
    // Makes the actions on Window; an action that Window already has under a command's name is
    // taken over. Handlers is asked at each run, so families registered later are found.
    TActionRegistry(QWidget& Window, const TCommandHandlers& Handlers);

    // Absent for a name that is no command. The two names that older mouse settings give the
    // side buttons ("actionBrowserTabBack", "actionBrowserTabForward") answer Back and Forward.
    QAction* Action(QStringView Name) const;
    // The first action (in table order) whose state key is StateKey; absent when none has it.
    QAction* Action(int StateKey) const;
    int Count() const { return int(FActions.size()); }
    QAction* At(int Index) const { return FActions[size_t(Index)]; }
    const TCommandDef& Def(int Index) const { return CommandTable()[size_t(Index)]; }
    // The table row of Action; absent for an action that is not one of these.
    const TCommandDef* DefOf(const QAction* Action) const;
    const std::vector<QAction*>& Actions() const { return FActions; }

    // Icons from Images by each command's image index (none where the list is absent or short),
    // their disabled form from DisabledImages where it has the index.
    void SetImages(const TImageList* Images, const TImageList* DisabledImages = nullptr);
    // Runs the command of Action as its trigger does.
    void Execute(QAction* Action) const;
    // The hint of every command with its action, sorted by hint (the status bar finds the
    // command a shown hint belongs to); filled at the first activation.
    void FillHints();
    QAction* ActionOfHint(const QString& Hint) const;
    // Applies every command's state rule to Facts.
    void UpdateStates(const TCommandStateFacts& Facts);

private:
    QWidget& FWindow;
    const TCommandHandlers& FHandlers;
    std::vector<QAction*> FActions;
    QHash<QString, int> FByName;
    QHash<int, int> FByKey;
    std::multimap<QString, QAction*> FHints;
};
