// The address box with a list of 10,000 typed addresses: filling its drop-down from the bytes
// of AddressList.ini (decoding, trimming, dropping repeats, one row with its icon per address),
// and the incremental match while a prefix is typed one character at a time (the box's own
// completer, which matches anywhere in an address). The baselines do the same work with a plain
// QStringList split from the same bytes into a QStringListModel and a QCompleter over it, set to
// the same matching; the ratio of the two is the cost of the box over the least a list of these
// addresses costs. Typing key by key into the shown box is set beside an editable QComboBox with
// the same completer.

#include "browser/address/AddressList.h"
#include "browser/address/IEAddress.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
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

// The prefix typed into a shown box key by key, as the window delivers keys to it, each key's
// completion list laid out and painted before the next; then the text is cleared again. Time
// per key.
void TypeKeys(benchmark::State& State, QComboBox& Box)
{
    Box.resize(600, 30);
    Box.setCurrentIndex(-1);
    Box.clearEditText();
    Box.show();
    Box.activateWindow();
    Box.lineEdit()->setFocus();
    QApplication::processEvents();
    int Matches = 0;
    for (auto _ : State) {
        for (const QChar C : Prefix) {
            QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
            QKeyEvent Release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(C));
            QApplication::sendEvent(Box.lineEdit(), &Press);
            QApplication::sendEvent(Box.lineEdit(), &Release);
            QApplication::processEvents();
            if (QAbstractItemView* Popup = Box.completer()->popup(); Popup->isVisible())
                Popup->repaint();
        }
        State.PauseTiming();
        Matches = Box.completer()->completionCount();
        Box.completer()->popup()->hide();
        Box.lineEdit()->clear();
        QApplication::processEvents();
        State.ResumeTiming();
    }
    State.counters["Matches"] = Matches;
    State.SetItemsProcessed(State.iterations() * Prefix.size());
    if (Matches == 0)
        State.SkipWithError("the prefix matches nothing");
}

void BM_AddressBoxTyping(benchmark::State& State)
{
    TIEAddress Box;
    Box.MaxDropDownCount = Entries;
    Box.SetItems(DecodeAddressList(FileBytes(), Entries));
    TypeKeys(State, Box);
}

// An editable QComboBox over the plain list with a QCompleter matching anywhere in an address,
// as the box's: the least an address box with this completion costs for the same keys.
void BM_QComboBoxBaselineTyping(benchmark::State& State)
{
    QComboBox Box;
    Box.setEditable(true);
    Box.setInsertPolicy(QComboBox::NoInsert);
    auto* Model = new QStringListModel(PlainDecode(FileBytes()), &Box);
    Box.setModel(Model);
    auto* Completer = new QCompleter(Model, &Box);
    Completer->setCaseSensitivity(Qt::CaseInsensitive);
    Completer->setFilterMode(Qt::MatchContains);
    Completer->setCompletionMode(QCompleter::PopupCompletion);
    Box.setCompleter(Completer);
    TypeKeys(State, Box);
}

}  // namespace

BENCHMARK(BM_AddressBoxTyping)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QComboBoxBaselineTyping)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AddressBoxFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QStringListModelBaselineFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QStringListModelRepeatCheckFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AddressBoxIncrementalMatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QCompleterBaselineIncrementalMatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
