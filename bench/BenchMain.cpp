// Benchmark entry point: a QApplication (offscreen unless QT_QPA_PLATFORM says otherwise) exists
// for the routines and the views that need one.
#include "bench/ChildMeasure.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // A program measured from a process of its own (bench/ChildMeasure.h).
    if (int Code = 0; RunProgramMeasuredIfAsked(argc, argv, Code))
        return Code;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A measurement that runs in a process of its own (bench/ChildMeasure.h).
    if (int Code = 0; RunChildMeasureIfAsked(argc, argv, Code))
        return Code;
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
