#pragma once
// What the window's commands do, by command name. Each family of commands (navigation and view,
// edit and window, tabs, ...) adds its handlers here from a file of its own; the actions of the
// window look their handler up by name when they run, so a family is added or tested without
// the others and without the action list. A handler reaches the window through the small
// context its family declares, not through the window class.

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <map>

class QAction;

// One run of a command.
struct TCommandInvocation {
    // The action that runs (nil when a command runs by name without one).
    QAction* Sender = nullptr;
    QString Name;
    // The state key of the action (the low 28 bits of its tag): shared handlers tell their
    // actions apart by it.
    int StateKey = 0;
    // The action's number from the command table: the percentage of a zoom, the seconds of an
    // automatic refresh, the size of a font (0 where the command has none).
    int Param = 0;
};

using TCommandHandler = std::function<void(const TCommandInvocation&)>;

class TCommandHandlers {
public:
    // Sets the handler of Name (a later Add of the same name replaces it).
    void Add(const QString& Name, TCommandHandler Handler);
    // One handler shared by several commands.
    void Add(std::initializer_list<QString> Names, const TCommandHandler& Handler);
    // Absent for a command without handler (it does nothing when run).
    const TCommandHandler* Find(const QString& Name) const;
    bool Contains(const QString& Name) const { return Find(Name) != nullptr; }
    // Runs the handler of Invocation.Name; false when there is none. A handler that raises is
    // logged and the program goes on (no exception leaves a menu click).
    bool Run(const TCommandInvocation& Invocation) const;
    // Runs Name with no action and no number.
    bool Run(const QString& Name) const;
    // The names with a handler, sorted.
    QStringList Names() const;

private:
    std::map<QString, TCommandHandler> FHandlers;
};
