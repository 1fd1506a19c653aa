#include "bench/ChildMeasure.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char Switch[] = "--wlx-child-measure=";

std::map<std::string, TChildMeasure>& Registry()
{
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

TChildFigures MeasureInChild(const char* Name)
{
    TChildFigures F;
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.start(QStringLiteral("/proc/self/exe"), {QString::fromLatin1(Switch) + QString::fromLatin1(Name)});
    if (!P.waitForStarted() || !P.waitForFinished(-1)) {
        F.Error = QStringLiteral("the child measurement %1 did not run").arg(QString::fromLatin1(Name));
        return F;
    }
    const QList<QByteArray> Lines = P.readAllStandardOutput().split('\n');
    for (const QByteArray& Line : Lines) {
        const int Space = int(Line.indexOf(' '));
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
    if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
        F.Error = QStringLiteral("the child measurement %1 ended with %2").arg(QString::fromLatin1(Name)).arg(P.exitCode());
    return F;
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
