#pragma once
// The program start of Wendlarix: one instance per user; a later start hands its arguments to
// the running one and ends.

#include <QString>
#include <QStringList>

// Arguments as a second start hands them over: one that names an existing file or folder
// relative to Cwd becomes its absolute path (the running instance has another working folder);
// addresses and everything else stay as given.
QStringList AbsoluteArguments(const QStringList& Args, const QString& Cwd);

// The whole program: exit code 0 when it ran or handed its arguments over,
// SecondStartFailedExitCode when a running instance did not take them.
int WendlarixMain(int argc, char** argv);
