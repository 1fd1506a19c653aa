// The address box with a list of 10,000 typed addresses: filling its drop-down from the bytes
// of AddressList.ini (decoding, trimming, dropping repeats, one row with its icon per address),
// and the incremental match while a prefix is typed one character at a time (the box's own
// completer, which matches anywhere in an address). The baselines do the same work with a plain
// QStringList split from the same bytes into a QStringListModel and a QCompleter over it, set to
// the same matching; the ratio of the two is the cost of the box over the least a list of these
// addresses costs.

#include "browser/address/AddressList.h"
#include "browser/address/IEAddress.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QSet>
#include <QStringListModel>
#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 10000;

const QStringList& Addresses()
{
    static const QStringList List = [] {
        QStringList L;
        for (int I = 0; I < Entries; ++I)
            L << QStringLiteral("https://host%1.example.org/path/%2/page.html").arg(I % 997).arg(I);
        return L;
    }();
    return List;
}

const QByteArray& FileBytes()
{
    static const QByteArray Bytes = EncodeAddressList(Addresses());
    return Bytes;
}

const QString Prefix = QStringLiteral("host42.example.org/path/42");

QStringList PlainDecode(const QByteArray& Bytes)
{
    const QString Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
    QStringList L = Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return L;
}

void BM_AddressBoxFill(benchmark::State& State)
{
    TIEAddress Box;
    Box.MaxDropDownCount = Entries;
    for (auto _ : State) {
        Box.SetItems(DecodeAddressList(FileBytes(), Entries));
        benchmark::DoNotOptimize(Box.count());
    }
    State.counters["Rows"] = Box.count();
    if (Box.count() != Entries)
        State.SkipWithError("the box does not hold every address");
}

void BM_QStringListModelBaselineFill(benchmark::State& State)
{
    QStringListModel Model;
    for (auto _ : State) {
        Model.setStringList(PlainDecode(FileBytes()));
        benchmark::DoNotOptimize(Model.rowCount());
    }
    State.counters["Rows"] = Model.rowCount();
}

// The floor of the fill: the same plain split and QStringListModel, with the work the box must
// do and the plain baseline leaves out, each line trimmed, an empty or overlong one skipped and a
// repeat dropped through a QSet sized for every line.
void BM_QStringListModelRepeatCheckFill(benchmark::State& State)
{
    QStringListModel Model;
    for (auto _ : State) {
        const QStringList Lines = PlainDecode(FileBytes());
        QStringList Items;
        QSet<QString> Seen;
        Items.reserve(Lines.size());
        Seen.reserve(Lines.size());
        for (const QString& L : Lines) {
            const QString Line = L.trimmed();
            if (Line.isEmpty() || Line.size() > AddressListMaxLength)
                continue;
            const qsizetype Known = Seen.size();
            Seen.insert(Line);
            if (Seen.size() != Known)
                Items.append(Line);
        }
        Model.setStringList(Items);
        benchmark::DoNotOptimize(Model.rowCount());
    }
    State.counters["Rows"] = Model.rowCount();
}

// Every prefix of the typed text, each answered with its count of matches.
int TypeInto(QCompleter& Completer)
{
    int Matches = 0;
    for (qsizetype I = 1; I <= Prefix.size(); ++I) {
        Completer.setCompletionPrefix(Prefix.left(I));
        Matches = Completer.completionCount();
    }
    return Matches;
}

void BM_AddressBoxIncrementalMatch(benchmark::State& State)
{
    TIEAddress Box;
    Box.MaxDropDownCount = Entries;
    Box.SetItems(DecodeAddressList(FileBytes(), Entries));
    int Matches = 0;
    for (auto _ : State)
        Matches = TypeInto(*Box.completer());
    State.counters["Matches"] = Matches;
    if (Matches == 0)
        State.SkipWithError("the prefix matches nothing");
}

void BM_QCompleterBaselineIncrementalMatch(benchmark::State& State)
{
    QStringListModel Model(PlainDecode(FileBytes()));
    QCompleter Completer(&Model);
    Completer.setCaseSensitivity(Qt::CaseInsensitive);
    Completer.setFilterMode(Qt::MatchContains);
    int Matches = 0;
    for (auto _ : State)
        Matches = TypeInto(Completer);
    State.counters["Matches"] = Matches;
}

}  // namespace

BENCHMARK(BM_AddressBoxFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QStringListModelBaselineFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QStringListModelRepeatCheckFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AddressBoxIncrementalMatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QCompleterBaselineIncrementalMatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
