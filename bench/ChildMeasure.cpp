/*
 * Measures work in processes of its own and carries the figures back as text. The caller starts
 * this same program again with a switch; that copy finds the switch, does the one job, prints its
 * figures as lines or a single line beginning with "error", and sets the exit code. RunSelf in the
 * caller turns those lines back into TChildFigures. Measurements are looked up in one registry
 * filled at static initialisation, so the caller and its copy know the same names.
 */
#include "bench/ChildMeasure.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char Switch[] = "--wlx-child-measure=";
constexpr char ProgramSwitch[] = "--wlx-run-measured";

std::map<std::string, TChildMeasure>& Registry()
{
    // Built on the first call, so a static initialiser in another source file can register before
    // this file's own statics are set up.
    static std::map<std::string, TChildMeasure> R;
    return R;
}

}  // namespace

bool RegisterChildMeasure(const char* Name, TChildMeasure Measure)
{
    Registry()[Name] = std::move(Measure);
    return true;
}

bool RunChildMeasureIfAsked(int argc, char** argv, int& ExitCode)
{
    for (int I = 1; I < argc; ++I) {
        // sizeof counts the closing zero, so the 20 characters up to and including "=" are
        // compared, and "--wlx-child-measure=history-quiet-save" leaves the name
        // "history-quiet-save".
        if (std::strncmp(argv[I], Switch, sizeof Switch - 1) != 0)
            continue;
        const std::string Name = argv[I] + sizeof Switch - 1;
        const auto It = Registry().find(Name);
        if (It == Registry().end()) {
            std::printf("error no measurement named %s\n", Name.c_str());
            ExitCode = 2;
            return true;
        }
        const TChildFigures F = It->second();
        // An error replaces the figures, even when the measurement filled in both. Its text has to
        // fit on one line, since the parent splits the output at line ends.
        if (!F.Error.isEmpty()) {
            std::printf("error %s\n", F.Error.toUtf8().constData());
            ExitCode = 1;
            return true;
        }
        for (const auto& [Key, Value] : F.Values)
            std::printf("%s %.17g\n", Key.c_str(), Value);
        ExitCode = 0;
        return true;
    }
    return false;
}

namespace {

// This program started again with Args; its figures are the lines "<name> <value>" it prints.
TChildFigures RunSelf(const QStringList& Args, const QString& What)
{
    TChildFigures F;
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The link is resolved in the new process while it is still this program, so neither argv[0]
    // nor the working directory matters.
    P.start(QStringLiteral("/proc/self/exe"), Args);
    if (!P.waitForStarted() || !P.waitForFinished(-1)) {
        F.Error = QStringLiteral("%1 did not run").arg(What);
        return F;
    }
    const QList<QByteArray> Lines = P.readAllStandardOutput().split('\n');
    for (const QByteArray& Line : Lines) {
        const int Space = int(Line.indexOf(' '));
        // Skips the empty piece after the last line end, where indexOf gives -1.
        if (Space <= 0)
            continue;
        const QByteArray Key = Line.left(Space);
        if (Key == "error") {
            F.Error = QString::fromUtf8(Line.mid(Space + 1));
            return F;
        }
        bool Ok = false;
        const double V = Line.mid(Space + 1).toDouble(&Ok);
        if (Ok)
            F.Values[Key.toStdString()] = V;
    }
    // Reached only without an error line, for instance after a crash. Figures already read stay in
    // Values, so callers must look at Error first.
    if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
        F.Error = QStringLiteral("%1 ended with %2").arg(What).arg(P.exitCode());
    return F;
}

}  // namespace

TChildFigures MeasureInChild(const char* Name)
{
    return RunSelf({QString::fromLatin1(Switch) + QString::fromLatin1(Name)},
                   QStringLiteral("the child measurement %1").arg(QString::fromLatin1(Name)));
}

bool RunProgramMeasuredIfAsked(int argc, char** argv, int& ExitCode)
{
    if (argc < 3 || std::strcmp(argv[1], ProgramSwitch) != 0)
        return false;
    // A fork of this small process, not of the benchmark: a process's peak counts the memory of
    // the one it was forked from, up to its exec.
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Pid = fork();
    if (Pid == 0) {
        const int Null = open("/dev/null", O_WRONLY);
        // Standard output is the pipe the parent reads figures from; the program's own lines must
        // not get into it.
        dup2(Null, 1);
        dup2(Null, 2);
        execv(argv[2], argv + 2);
        // Reached only when execv fails. The parent then prints the raw wait status, 127 * 256 =
        // 32512.
        _exit(127);
    }
    int Status = 0;
    struct rusage Usage {};
    if (Pid < 0 || wait4(Pid, &Status, 0, &Usage) != Pid) {
        std::printf("error the program did not run\n");
        ExitCode = 1;
        return true;
    }
    const std::chrono::duration<double, std::milli> Ms = std::chrono::steady_clock::now() - Start;
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        std::printf("error %s ended with status %d\n", argv[2], Status);
        ExitCode = 1;
        return true;
    }
    // Linux gives ru_maxrss in KiB, so 51200 becomes 50 MiB; 17 digits bring a double back
    // unchanged.
    std::printf("Ms %.17g\nPeakMiB %.17g\n", Ms.count(), double(Usage.ru_maxrss) / 1024.0);
    ExitCode = 0;
    return true;
}

TChildFigures MeasureProgram(const QString& Program, const QStringList& Args)
{
    return RunSelf(QStringList{QString::fromLatin1(ProgramSwitch), Program} + Args, Program);
}

void RunChildIterations(benchmark::State& State, const char* Name, const char* TimeName)
{
    std::map<std::string, double> Highest;
    for (auto _ : State) {
        const TChildFigures F = MeasureInChild(Name);
        const auto Time = F.Values.find(TimeName);
        if (!F.Error.isEmpty() || Time == F.Values.end()) {
            State.SkipWithError(F.Error.isEmpty() ? "the child reported no time" : qPrintable(F.Error));
            break;
        }
        State.SetIterationTime(Time->second / 1000.0);
        // The right side is evaluated before Highest[Key] inserts its zero, so a first value of -3
        // stays -3.
        for (const auto& [Key, Value] : F.Values)
            if (Key != TimeName)
                Highest[Key] = Highest.count(Key) ? std::max(Highest[Key], Value) : Value;
    }
    for (const auto& [Key, Value] : Highest)
        State.counters[Key] = Value;
}

int64_t StatusBytes(const char* Field)
{
    QFile F(QStringLiteral("/proc/self/status"));
    if (!F.open(QIODevice::ReadOnly))
        return -1;
    // Field includes the colon: "VmRSS:   2048 kB" gives 2048 * 1024 = 2097152.
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (Line.startsWith(Field))
            return Line.mid(qstrlen(Field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

bool ResetPeak()
{
    QFile Reset(QStringLiteral("/proc/self/clear_refs"));
    return Reset.open(QIODevice::WriteOnly) && Reset.write("5") == 1;
}
