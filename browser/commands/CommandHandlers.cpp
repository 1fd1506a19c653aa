/*
 * Keeps one handler per command name in a map and runs it on request. Both Add overloads write to
 * the map, while Run and Names read it. Run goes through Find, so a name holding an empty function
 * counts as having no handler, just as in Names.
 */
#include "browser/commands/CommandHandlers.h"

#include "platform/AppException.h"

void TCommandHandlers::Add(const QString& Name, TCommandHandler Handler)
{
    FHandlers[Name] = std::move(Handler);
}

void TCommandHandlers::Add(std::initializer_list<QString> Names, const TCommandHandler& Handler)
{
    // Each name gets its own copy of the handler, so replacing one later leaves the others alone.
    for (const QString& Name : Names)
        FHandlers[Name] = Handler;
}

const TCommandHandler* TCommandHandlers::Find(const QString& Name) const
{
    const auto It = FHandlers.find(Name);
    // The pointer goes into the map entry itself, so a later Add of the same name changes what it
    // points to.
    return It == FHandlers.end() || !It->second ? nullptr : &It->second;
}

bool TCommandHandlers::Run(const TCommandInvocation& Invocation) const
{
    const TCommandHandler* Handler = Find(Invocation.Name);
    if (!Handler)
        return false;
    GuardedCall([&] { (*Handler)(Invocation); });
    // True means that a handler was found, not that it finished its work.
    return true;
}

bool TCommandHandlers::Run(const QString& Name) const
{
    TCommandInvocation Invocation;
    Invocation.Name = Name;
    return Run(Invocation);
}

QStringList TCommandHandlers::Names() const
{
    QStringList Result;
    for (const auto& [Name, Handler] : FHandlers)
        if (Handler)
            Result << Name;
    // The order comes from the map, which sorts its keys by QString's own comparison.
    return Result;
}
