// Benchmark entry point: a QApplication (offscreen unless QT_QPA_PLATFORM says otherwise) exists
// for the routines and the views that need one.
#include "bench/ChildMeasure.h"
#include "bench/XBELGenerator.h"
#include "bookmarks/HistoryLists.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The profile of a user with years of data, for bench/startup.py --large: the benchmarks' XBEL
// document of N bookmarks as Bookmark.xml and N visited addresses as History.dat, written into
// Dir by the program's own history list.
int WriteProfile(const QString& Dir, int N)
{
    if (!QDir().mkpath(Dir) || N < 1) {
        std::fprintf(stderr, "wlx_bench: no folder %s or no count\n", qPrintable(Dir));
        return 1;
    }
    QFile Bookmarks(Dir + QStringLiteral("/Bookmark.xml"));
    const QByteArray Document = MakeXBELDocument(N);
    if (!Bookmarks.open(QIODevice::WriteOnly) || Bookmarks.write(Document) != Document.size()) {
        std::fprintf(stderr, "wlx_bench: cannot write %s\n", qPrintable(Bookmarks.fileName()));
        return 1;
    }
    Bookmarks.close();
    TBrowserHistoryList History;
    for (int I = 0; I < N; ++I) {
        auto Rec = std::make_unique<TBrowserHistoryRec>();
        Rec->Title = QStringLiteral("履歴のページ %1").arg(I);
        Rec->URL = QStringLiteral("http://history%1.example/path/page%2?q=%3").arg(I % 997).arg(I).arg(I * 7);
        History.AddVisit(std::move(Rec));
    }
    History.Save(Dir + QStringLiteral("/History.dat"));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A program measured from a process of its own (bench/ChildMeasure.h).
    if (int Code = 0; RunProgramMeasuredIfAsked(argc, argv, Code))
        return Code;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    //     wlx_bench --write-profile DIR N
    if (argc == 4 && std::strcmp(argv[1], "--write-profile") == 0)
        return WriteProfile(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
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
