// Ini trees of 50,000 keys (500 sections of 100 keys) written to and read from a file, beside
// QSettings in IniFormat writing and reading the same keys in the same run.
#include "Common/IniTrees.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times two ini writers and readers over identical data. Names holds the section names, key names
// and values, built once and shared by the benchmarks, so both sides store the same strings. The
// tree side goes section by section through FillTree and SelectSection, while the QSettings side
// uses one flat list of combined keys. Each read benchmark first writes its own file and then
// reads it in the loop.
constexpr int SectionCount = 500;
constexpr int KeysPerSection = 100;

QString SectionName(int S)
{
    // Padded to three digits, so 7 gives Section007; 499, the highest section, still fits the
    // width.
    return QStringLiteral("Section%1").arg(S, 3, 10, QLatin1Char('0'));
}

QString KeyName(int K)
{
    return QStringLiteral("Key%1").arg(K, 3, 10, QLatin1Char('0'));
}

QString ValueText(int S, int K)
{
    return QStringLiteral("value %1 of section %2 — 値").arg(K).arg(S);
}

struct TNames {
    QStringList Sections;
    QStringList Keys;
    QStringList QSettingsKeys;
    // Flat, section by section: the value of section S and key K sits at S * KeysPerSection + K,
    // so section 7, key 42 is at 742. QSettingsKeys is filled in the same order, which lets
    // WriteQSettings use one index for both.
    std::vector<QString> Values;
    TNames()
    {
        for (int S = 0; S < SectionCount; ++S)
            Sections << SectionName(S);
        for (int K = 0; K < KeysPerSection; ++K)
            Keys << KeyName(K);
        for (int S = 0; S < SectionCount; ++S)
            for (int K = 0; K < KeysPerSection; ++K) {
                // QSettings takes the slash as the border between group and key, so
                // Section007/Key042 is stored as Key042 under the section Section007.
                QSettingsKeys << Sections[S] + u'/' + Keys[K];
                Values.push_back(ValueText(S, K));
            }
    }
};

const TNames& Names()
{
    static const TNames N;
    return N;
}

void FillTree(TIniTree& Tree)
{
    const TNames& N = Names();
    for (int S = 0; S < SectionCount; ++S) {
        // Must come before the writes: WriteString names only the key, and the section opened here
        // decides where it goes.
        Tree.OpenSection(N.Sections[S]);
        for (int K = 0; K < KeysPerSection; ++K)
            Tree.WriteString(N.Keys[K], N.Values[size_t(S * KeysPerSection + K)]);
    }
}

void BM_IniTreeWrite(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("bench.ini"));
    for (auto _ : State) {
        auto Tree = TCustomTree::New<TIniTree>();
        FillTree(*Tree);
        Tree->SaveToFile(File);
    }
    State.SetItemsProcessed(State.iterations() * SectionCount * KeysPerSection);
}
BENCHMARK(BM_IniTreeWrite)->Unit(benchmark::kMillisecond);

void BM_IniTreeRead(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("bench.ini"));
    {
        auto Tree = TCustomTree::New<TIniTree>();
        FillTree(*Tree);
        Tree->SaveToFile(File);
    }
    const TNames& N = Names();
    for (auto _ : State) {
        auto Tree = TCustomTree::New<TIniTree>();
        Tree->LoadFromFile(File);
        // Summing the lengths gives the reads a result that DoNotOptimize can hold on to, so they
        // are not dropped.
        qsizetype Length = 0;
        for (int S = 0; S < SectionCount; ++S) {
            Tree->SelectSection(N.Sections[S]);
            for (int K = 0; K < KeysPerSection; ++K)
                Length += Tree->ReadString(N.Keys[K], QString()).size();
        }
        benchmark::DoNotOptimize(Length);
    }
    State.SetItemsProcessed(State.iterations() * SectionCount * KeysPerSection);
}
BENCHMARK(BM_IniTreeRead)->Unit(benchmark::kMillisecond);

// Every key written into a new QSettings file.
void WriteQSettings(const QString& File)
{
    const TNames& N = Names();
    // QSettings would otherwise load the keys of an earlier pass and merge the new ones into them.
    QFile::remove(File);
    QSettings Settings(File, QSettings::IniFormat);
    for (qsizetype I = 0; I < N.QSettingsKeys.size(); ++I)
        Settings.setValue(N.QSettingsKeys[I], N.Values[size_t(I)]);
    // Writes the pending changes to the file now, inside the timed call.
    Settings.sync();
}

void BM_QSettingsWrite(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("bench.conf"));
    for (auto _ : State)
        WriteQSettings(File);
    State.SetItemsProcessed(State.iterations() * SectionCount * KeysPerSection);
}
BENCHMARK(BM_QSettingsWrite)->Unit(benchmark::kMillisecond);

void BM_QSettingsRead(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("bench.conf"));
    const TNames& N = Names();
    WriteQSettings(File);
    for (auto _ : State) {
        QSettings Settings(File, QSettings::IniFormat);
        qsizetype Length = 0;
        for (const QString& Key : N.QSettingsKeys)
            Length += Settings.value(Key).toString().size();
        benchmark::DoNotOptimize(Length);
    }
    State.SetItemsProcessed(State.iterations() * SectionCount * KeysPerSection);
}
BENCHMARK(BM_QSettingsRead)->Unit(benchmark::kMillisecond);

}  // namespace
