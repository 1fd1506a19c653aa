#pragma once
// The program start of Wendlarix: one instance per user; a later start hands its arguments to
// the running one and ends.

#include <QString>
#include <QStringList>

#include <memory>

class QStyle;
class QWebEngineProfile;

// Arguments as a second start hands them over: one that names an existing file or folder
// relative to Cwd becomes its absolute path (the running instance has another working folder);
// addresses and everything else stay as given.
QStringList AbsoluteArguments(const QStringList& Args, const QString& Cwd);

// The command line: "-h" or "--help" asks for the usage; every other argument that begins
// with "-" is an option this program does not know; after "--" every argument is an address or
// a file name. Options are never handed on as addresses.
struct TWendlarixCommandLine {
    bool Help = false;
    bool Version = false;
    QStringList Unknown;    // options not known, in order
    QStringList Addresses;  // everything else, in order
};
TWendlarixCommandLine ParseWendlarixCommandLine(const QStringList& Args);
QString WendlarixUsage();

// The engine's profile with all of its storage inside DataPath (ending with "/"), and nothing
// left anywhere else.
std::unique_ptr<QWebEngineProfile> CreateEngineProfile(const QString& DataPath,
                                                       const QString& Name = QStringLiteral("Wendlarix"));

// The program's style: its tool-tip timing, and menus whose long captions are shortened to a
// sane width (the application takes it over).
QStyle* NewWendlarixStyle();

// The whole program: exit code 0 when it ran, printed its usage or handed its arguments over,
// SecondStartFailedExitCode when a running instance did not take them, 2 for an unknown option,
// NoLockExitCode when the lock that keeps one instance cannot be had (the user is told).
int WendlarixMain(int argc, char** argv);
// The program after the application object exists, with the addresses of its command line.
// ProgPath is the program's folder ("/" at the end; the executable's by default).
int RunWendlarix(const QStringList& Args, const QString& ProgPath = QString());
