// A browsing session as the window records it: 10,000 (and 100,000) completed pages go into the history
// through the page path's RecordVisit (title and address, as a finished document hands them
// over), then the history is saved as History.dat in a data folder. The baseline inserts the
// same addresses into a QHash and writes the same records with QDataStream to a file of the same
// folder through the program's file writer, as the history's save does. Both take the time of each visit and
// report visits per second.

#include "bookmarks/HistoryLists.h"
#include "browser/pages/PageRecords.h"
#include "platform/WholeFileWriter.h"

#include <QDataStream>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

struct TVisit {
    QString Title;
    QString URL;
};

// Distinct addresses over a few hundred hosts in random order, each with a title of its own.
const std::vector<TVisit>& Visits(int Count)
{
    static std::map<int, std::vector<TVisit>> Made;
    if (const auto It = Made.find(Count); It != Made.end())
        return It->second;
    const std::vector<TVisit> V = [Count] {
        std::vector<TVisit> R;
        R.reserve(size_t(Count));
        for (int I = 0; I < Count; ++I)
            R.push_back({QStringLiteral("ページ %1 の題名").arg(I),
                         QStringLiteral("http://www.example%1.com/path/%2/page.html?id=%3").arg(I % 397).arg(I).arg(I * 7)});
        std::mt19937 Random(7);
        std::shuffle(R.begin(), R.end(), Random);
        return R;
    }();
    return Made.emplace(Count, V).first->second;
}

void BM_HistoryRecordVisitsAndSave(benchmark::State& State)
{
    const int VisitBenchCount = int(State.range(0));
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("History.dat"));
    // Made before the clock starts, as the baseline finds them.
    Visits(VisitBenchCount);
    for (auto _ : State) {
        TBrowserHistoryList List;
        for (const TVisit& V : Visits(VisitBenchCount))
            RecordVisit(&List, V.Title, V.URL);
        List.Save(File);
        if (List.Count() != VisitBenchCount)
            State.SkipWithError("a visit was lost");
    }
    State.SetItemsProcessed(State.iterations() * VisitBenchCount);
    State.counters["FileKB"] = double(QFileInfo(File).size()) / 1024.0;
}
BENCHMARK(BM_HistoryRecordVisitsAndSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HistoryRecordVisitsAndSaveBaselineQHash(benchmark::State& State)
{
    const int VisitBenchCount = int(State.range(0));
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("History.qds"));
    Visits(VisitBenchCount);
    for (auto _ : State) {
        QHash<QString, TBrowserHistoryRec> Hash;
        for (const TVisit& V : Visits(VisitBenchCount)) {
            // Each visit takes its time, as days since 1899-12-30 (UTC: the plain routine).
            const double T = double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0 + 25569.0;
            TBrowserHistoryRec& R = Hash[V.URL];
            R.Title = V.Title;
            R.URL = V.URL;
            if (R.VisitCount++ == 0)
                R.FirstVisit = T;
            R.LastVisit = T;
        }
        TWholeFileWriter Out(File);
        if (!Out.Open())
            State.SkipWithError("the baseline file cannot be written");
        {
            QDataStream S(&Out);
            S.setByteOrder(QDataStream::LittleEndian);
            S << qint32(Hash.size());
            for (const TBrowserHistoryRec& R : std::as_const(Hash))
                S << R.Title << R.URL << R.FirstVisit << R.LastVisit << qint32(R.VisitCount);
        }
        if (!Out.Commit() || Hash.size() != VisitBenchCount)
            State.SkipWithError("the baseline lost records");
    }
    State.SetItemsProcessed(State.iterations() * VisitBenchCount);
    State.counters["FileKB"] = double(QFileInfo(File).size()) / 1024.0;
}
BENCHMARK(BM_HistoryRecordVisitsAndSaveBaselineQHash)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
