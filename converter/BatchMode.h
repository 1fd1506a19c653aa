#pragma once
// The command line of Trasklet: switch, plug-in name, input files, output folder; and the
// conversion run without a window, which reports through the result code.

#include "converter/PluginHost.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace Trasklet {

// Result codes of a run. The process exit status is the code modulo 256 (POSIX keeps 8 bits):
// 0, 44, 145, 146, 147; 2 when the window is asked for and there is no display.
enum TBatchCode {
    bcDone = 0,
    bcNoSuchPlugin = 300,
    bcBadOutput = 401,
    bcNoConversion = 402,
    bcPluginFailed = 403,
};
inline int ExitStatusOf(int Code) { return Code & 0xFF; }

struct TCommandLine {
    QStringList Args;  // without the program name
    int Page = -1;     // -1: the first argument is no switch of ours
    bool Run = false;  // -x / -b convert and end; -x! / -b! only prepare the window
    QString PluginName;
    QStringList InputLines;  // arguments 3 .. max(3, N - 1); an empty line when missing
    QString Output;          // the last argument when there are at least four, else empty
    // No window at all: at least three arguments and a converting switch.
    bool Hidden() const { return Run && Args.size() >= 3; }
};
TCommandLine ParseCommandLine(const QStringList& Args);

// What kind of start the arguments (without the program name) ask for; judged before any
// application object exists, since only the window needs a display.
enum class TStartKind {
    Window,      // every start that is none of the others, unknown switches included
    Hidden,      // -x / -b with at least three arguments: convert without a window
    Help,        // "--help" alone
    Version,     // "--version" alone
    ReadPlugin,  // the internal reader of one plug-in (PluginReader.h)
};
TStartKind StartKindOf(const QStringList& Args);

// The text handed to a plug-in for the lines of an input box: each line followed by CR LF,
// empty when there is no line or only one empty one.
QString InputTextOf(const QStringList& Lines);

// The first entry whose file name without folder and extension equals Name without regard to
// case, -1 when none does.
int FindPluginByName(const QList<TPluginInfo>& Entries, const QString& Name);

// The result code of a conversion outcome, starting from Code (Done keeps it).
int BatchCodeOf(const TConvertOutcome& Outcome, int Code);

// A converting run without a window: scans ProgramDir + "plugin/", converts through the named
// plug-in and stores the options only when the code is 0. Refused plug-in files and failed
// plug-ins are written to Err; nothing else is.
int RunHiddenBatch(const TCommandLine& Line, const QString& ProgramDir,
                   const QString& OptionsFile, QTextStream& Err);

// The usage text of "trasklet --help", with the table of exit statuses.
QString HelpText();
// The line of "trasklet --version": the product name and the version.
QString VersionText();

}  // namespace Trasklet
