#pragma once
// Measurements that run in a fresh copy of the benchmark program. A peak of the resident set
// depends on what the process did before: a heap that earlier benchmarks have grown takes a
// load without growing, so the same load reads far less after the whole suite than alone. Each
// such measurement is registered under a name; the benchmark starts the program again with
// --wlx-child-measure=<name>, which runs only that measurement and prints its figures.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace benchmark {
class State;
}

// Figures by name; a measurement that fails sets Error instead.
struct TChildFigures {
    std::map<std::string, double> Values;
    QString Error;
};
using TChildMeasure = std::function<TChildFigures()>;

// Registers Measure under Name (from a static initialiser of the benchmark's file).
bool RegisterChildMeasure(const char* Name, TChildMeasure Measure);

// In main, before the benchmarks: when this process was started as a child, runs the
// measurement, prints its figures and answers true with the exit code in ExitCode.
bool RunChildMeasureIfAsked(int argc, char** argv, int& ExitCode);

// Runs the measurement Name in a child process and answers its figures (Error set when the
// child could not run or its measurement failed).
TChildFigures MeasureInChild(const char* Name);

// Runs Program with Args to its end and answers its figures "Ms" (wall time) and "PeakMiB" (its
// peak resident set): this program is started again and forks it from there, before it has set
// anything up, so that the peak is the program's alone. Error set when it did not end with 0.
TChildFigures MeasureProgram(const QString& Program, const QStringList& Args);
// In main before anything else: when this process was started to run a program measured, runs
// it, prints its figures and answers true with the exit code in ExitCode.
bool RunProgramMeasuredIfAsked(int argc, char** argv, int& ExitCode);

// For a benchmark of manual time: one child per iteration, each iteration's time the figure
// TimeName (milliseconds); the counters are the highest of each other figure over the
// iterations. Skips with the child's error when one fails.
void RunChildIterations(benchmark::State& State, const char* Name, const char* TimeName);

// Reading the process's own memory: a field of /proc/self/status in bytes (-1 when it cannot
// be read), and setting the peak mark (VmHWM) back to the current resident size.
int64_t StatusBytes(const char* Field);
bool ResetPeak();
