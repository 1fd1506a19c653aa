/*
 * Turns the program's arguments into a description of the run and carries out a conversion that
 * needs no window. StartKindOf picks the kind of start and relies on ParseCommandLine for the
 * converting switches. RunHiddenBatch then loads the settings, scans the plug-in folder, looks the
 * plug-in up by name, converts, and maps the outcome to a result code. Settings are written back
 * only after a code of bcDone; every other result leaves the settings file as it was.
 */
#include "converter/BatchMode.h"

#include "converter/DovetraskOptions.h"
#include "converter/PluginReader.h"
#include "converter/TraskletVersion.h"

#include <QFileInfo>
#include <QTextStream>

namespace Trasklet {

// Positions decide the meaning. "-x P a b out" has N = 5: P is the plug-in, a and b (arguments 3
// and 4) are inputs, out is the output. "-x P a" has N = 3: a is still the input and Output stays
// empty. With "-x P" the loop runs once and adds one empty line, which InputTextOf turns into no
// text.
TCommandLine ParseCommandLine(const QStringList& Args)
{
    TCommandLine Line;
    Line.Args = Args;
    if (Args.isEmpty())
        return Line;
    const QString P1 = Args[0].toLower();
    if (P1 == u"-x" || P1 == u"-x!")
        Line.Page = cpToXBEL;
    else if (P1 == u"-b" || P1 == u"-b!")
        Line.Page = cpFromXBEL;
    else
        return Line;
    // The trailing "!" is the sole difference between the two forms of a switch; the direction is
    // already settled above.
    Line.Run = !P1.endsWith(u'!');
    const qsizetype N = Args.size();
    Line.PluginName = N >= 2 ? Args[1] : QString();
    // Arguments are counted from 1 here as on the command line: inputs are 3 .. max(3, N - 1).
    for (qsizetype I = 3; I <= qMax<qsizetype>(3, N - 1); ++I)
        Line.InputLines.append(I <= N ? Args[I - 1] : QString());
    if (N >= 4)
        Line.Output = Args[N - 1];
    return Line;
}

// "--help" and "--version" must stand alone and in lower case; with a second argument they fall
// through to Window. "-x P" opens the window too, because Hidden() wants three arguments.
TStartKind StartKindOf(const QStringList& Args)
{
    if (Args.size() == 1 && Args[0] == u"--help")
        return TStartKind::Help;
    if (Args.size() == 1 && Args[0] == u"--version")
        return TStartKind::Version;
    if ((Args.size() == 2 || (Args.size() == 3 && Args[2] == QLatin1String(PluginReaderIconSwitch)))
        && Args[0] == QLatin1String(PluginReaderSwitch))
        return TStartKind::ReadPlugin;
    return ParseCommandLine(Args).Hidden() ? TStartKind::Hidden : TStartKind::Window;
}

// "a" and "b" give "a\r\nb\r\n", so the last line is terminated as well. Two empty lines are not
// treated as empty input; they give "\r\n\r\n".
QString InputTextOf(const QStringList& Lines)
{
    if (Lines.isEmpty() || (Lines.size() == 1 && Lines[0].isEmpty()))
        return QString();
    QString Text;
    for (const QString& L : Lines)
        Text += L + QStringLiteral("\r\n");
    return Text;
}

// completeBaseName() cuts at the last dot: "my.tool.bcp" is found as "my.tool", not as "my". When
// two files share a name, the earlier one in the list wins.
int FindPluginByName(const QList<TPluginInfo>& Entries, const QString& Name)
{
    for (int I = 0; I < Entries.size(); ++I)
        if (QFileInfo(Entries[I].FileName).completeBaseName().compare(Name, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

int BatchCodeOf(const TConvertOutcome& Outcome, int Code)
{
    // There is no default label, so compilers can warn when a new kind is not handled here.
    switch (Outcome.Kind) {
    case TConvertOutcome::Done: return Code;
    case TConvertOutcome::NoResult: return bcNoConversion;
    case TConvertOutcome::BadOutput: return bcBadOutput;
    case TConvertOutcome::NotLoaded:
    case TConvertOutcome::Failed: return bcPluginFailed;
    }
    return Code;
}

// Line.Page indexes the scanned pages, so Line must come from a recognised switch, not carry the
// initial -1. ProgramDir has to end with a slash, since "plugin/" is appended directly.
int RunHiddenBatch(const TCommandLine& Line, const QString& ProgramDir,
                   const QString& OptionsFile, QTextStream& Err)
{
    TDovetraskOptions Options;
    Options.LoadFromFile(OptionsFile);
    std::array<QString, 2> Last;
    Options.GetLastSelectedPlugin(0, Last[0]);
    Options.GetLastSelectedPlugin(1, Last[1]);
    const TPluginScan Scan = LoadPlugins(ProgramDir + QStringLiteral("plugin/"), Last, false);
    // Refusals and failures are told before the lookup, so a run that ends with bcNoSuchPlugin
    // still shows why the plug-in may be absent.
    for (const QString& R : Scan.Refused)
        Err << QStringLiteral("trasklet: plug-in refused: ") << R << Qt::endl;
    for (const QString& F : Scan.Failed)
        Err << QStringLiteral("trasklet: plug-in left out: ") << F << Qt::endl;
    const QList<TPluginInfo>& Entries = Scan.Pages[Line.Page];
    const int Index = FindPluginByName(Entries, Line.PluginName);
    if (Index < 0)
        return bcNoSuchPlugin;
    const TPluginInfo& Entry = Entries[Index];
    const TConvertOutcome Outcome = ConvertWithPlugin(Line.Page, Entry.FileName,
                                                      InputTextOf(Line.InputLines), Line.Output,
                                                      ProgramDir);
    const int Code = BatchCodeOf(Outcome, bcDone);
    // The message is printed for this code alone; bcBadOutput and bcNoConversion are told through
    // the exit status.
    if (Code == bcPluginFailed)
        Err << QStringLiteral("trasklet: ") << Outcome.Message << Qt::endl;
    // The exit codes have none for a conversion done with a warning: it ends with 0, and the
    // warning is told here.
    for (const QString& W : Outcome.Warnings)
        Err << QStringLiteral("trasklet: warning: ") << W << Qt::endl;
    if (Code != bcDone)
        return Code;
    // What the window would store on its close after this run.
    Options.SetLastSelectedPlugin(Line.Page, Entry.Title);
    // The option index follows the page: page 0 gives Output1, page 1 gives Output2.
    Options.SetString(DovetraskOptionIndex::Output1 + Line.Page, Outcome.Output);
    Options.SetInteger(DovetraskOptionIndex::LastPageIndex, Line.Page);
    try {
        Options.SaveToFile(OptionsFile);
    } catch (const std::exception& E) {
        // The conversion is done; a settings file that cannot be written does not undo it.
        Err << QStringLiteral("trasklet: options not saved: ") << QString::fromUtf8(E.what()) << Qt::endl;
    }
    return Code;
}

QString HelpText()
{
    // The table is fixed text, so a change to TBatchCode has to be repeated here. The statuses are
    // what ExitStatusOf leaves of the codes: 300 - 256 = 44, 401 - 256 = 145.
    return QStringLiteral(
        "Usage: trasklet [SWITCH PLUGIN [INPUT...] [OUTPUT]]\n"
        "\n"
        "Converts bookmark files through the plug-ins (*.bcp) in the plugin folder beside the\n"
        "program. Without arguments the window opens.\n"
        "\n"
        "  -x PLUGIN INPUT... OUTPUT   convert to XBEL without a window and end\n"
        "  -b PLUGIN INPUT... OUTPUT   convert from XBEL without a window and end\n"
        "  -x! / -b! ...               open the window prepared for that conversion\n"
        "  --version                   print the version\n"
        "\n"
        "PLUGIN is the plug-in's file name without folder and extension (any case). OUTPUT is\n"
        "the output folder; with fewer than four arguments the program folder is used.\n"
        "Switches may be given in any case.\n"
        "\n"
        "Exit status (result code modulo 256):\n"
        "    0  (0)    conversion done (a warning, such as for an input that seems cut short,\n"
        "              goes to stderr), or the window was closed\n"
        "   44  (300)  no plug-in of that name for that direction\n"
        "  145  (401)  the output folder is not valid\n"
        "  146  (402)  the plug-in performed no conversion\n"
        "  147  (403)  the plug-in could not be loaded or failed during the conversion\n"
        "    2         the window was asked for and there is no display\n"
        "    1         an unexpected error\n");
}

QString VersionText()
{
    return QStringLiteral(TRASKLET_PRODUCT_NAME " " TRASKLET_FILE_VERSION);
}

}  // namespace Trasklet
