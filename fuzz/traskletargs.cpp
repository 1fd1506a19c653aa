// Trasklet's command line: the arguments (the input split at NUL bytes, UTF-8) decide the kind
// of start and, for a conversion, the direction, plug-in, input lines and output folder.
#include "converter/BatchMode.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace Trasklet;

// Holds the start kind and the parsed command line against rules worked out directly from the
// argument list, then checks the text built from the input lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    QStringList Args;
    for (const QByteArray& Part : FuzzBytes(Data, Size).split('\0'))
        Args.append(QString::fromUtf8(Part));
    // Splitting empty bytes gives one empty argument, so the empty list has to be made by hand.
    if (Size == 0)
        Args.clear();
    const TStartKind Kind = StartKindOf(Args);
    const TCommandLine Line = ParseCommandLine(Args);
    const qsizetype N = Args.size();
    if (Line.Page >= 0) {
        // Five arguments give two input lines, Args[2] and Args[3]; with fewer than three, one
        // line is still expected.
        if (Line.InputLines.size() != qMax<qsizetype>(1, N - 3))
            FuzzFault("the input lines are not arguments 3 .. max(3, N - 1)");
        if (Line.PluginName != (N >= 2 ? Args[1] : QString()))
            FuzzFault("the plug-in name is not the second argument");
        // With three arguments the last one is the input line, so the output must stay empty.
        if (Line.Output != (N >= 4 ? Args[N - 1] : QString()))
            FuzzFault("the output is not the last of four or more arguments");
    } else if (Line.Run || !Line.InputLines.isEmpty() || !Line.Output.isEmpty()) {
        FuzzFault("an unknown first argument still converts");
    }
    // Two functions decide this separately, so a mismatch either way is a fault.
    if ((Kind == TStartKind::Hidden) != Line.Hidden())
        FuzzFault("a start without a window is not a converting run of three or more arguments");
    if (Line.Hidden() && (Line.Page < 0 || N < 3))
        FuzzFault("a hidden run without its arguments");
    const QString Text = InputTextOf(Line.InputLines);
    if (!Text.isEmpty() && !Text.endsWith(QStringLiteral("\r\n")))
        FuzzFault("an input text whose last line is not ended");
    return 0;
}
