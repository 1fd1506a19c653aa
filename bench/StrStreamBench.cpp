// Reading a 50 MB text file line by line through TStrStream in UTF-8, Shift_JIS and UTF-16LE,
// beside QTextStream::readLine (Shift_JIS: Qt's named decoder, which the stream cannot take)
// and std::getline on the same files in the same run.
#include "RUV/RuvStrStream.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The same text in three files, written once per run into a temporary folder: lines of mixed
// ASCII and Japanese, as bookmark and history files hold, about 50 MB in UTF-8.
struct TTextFiles {
    QTemporaryDir Dir;
    QString Utf8, Sjis, Utf16;
    int64_t Lines = 0;

    TTextFiles()
    {
        Utf8 = Dir.filePath(QStringLiteral("text-utf8.txt"));
        Sjis = Dir.filePath(QStringLiteral("text-sjis.txt"));
        Utf16 = Dir.filePath(QStringLiteral("text-utf16le.txt"));
        QFile F8(Utf8), FS(Sjis), F16(Utf16);
        F8.open(QIODevice::WriteOnly);
        FS.open(QIODevice::WriteOnly);
        F16.open(QIODevice::WriteOnly);
        const QString Words[] = {QStringLiteral("ブックマーク"), QStringLiteral("bookmark"), QStringLiteral("履歴の一覧"),
                                 QStringLiteral("https://example.com/path/index.html?q="), QStringLiteral("検索エンジン"),
                                 QStringLiteral("Wendlarix"), QStringLiteral("日本語のページタイトル")};
        constexpr int64_t Target = 50 * 1000 * 1000;
        int64_t Written = 0;
        uint32_t Seed = 12345;
        while (Written < Target) {
            QString Line = QString::number(Lines);
            Seed = Seed * 1103515245u + 12345u;
            const int Count = 3 + int((Seed >> 16) % 9);
            for (int I = 0; I < Count; ++I)
                Line += u' ' + Words[(Seed >> (I % 16)) % 7];
            Line += QStringLiteral("\r\n");
            const QByteArray U8 = Line.toUtf8();
            F8.write(U8);
            FS.write(WideToAnsi(Line));
            F16.write(reinterpret_cast<const char*>(Line.utf16()), Line.size() * 2);
            Written += U8.size();
            ++Lines;
        }
    }
};

TTextFiles& Files()
{
    static TTextFiles F;
    return F;
}

const QString& FileFor(int Which)
{
    TTextFiles& F = Files();
    return Which == 0 ? F.Utf8 : Which == 1 ? F.Sjis : F.Utf16;
}

void Finish(benchmark::State& State, const QString& Path, int64_t Lines, int64_t Units)
{
    if (Lines != Files().Lines)
        State.SkipWithError("line count differs");
    State.SetBytesProcessed(int64_t(State.iterations()) * QFile(Path).size());
    State.counters["lines"] = double(Lines);
    benchmark::DoNotOptimize(Units);
}

void BM_TStrStream_ReadLine(benchmark::State& State)
{
    const int Which = int(State.range(0));
    const TStrCharset Charset = Which == 0 ? csUTF8 : Which == 1 ? csShiftJIS : csUTF16LE;
    const QString& Path = FileFor(Which);
    int64_t Lines = 0, Units = 0;
    for (auto _ : State) {
        TFileStream F(Path, fmOpenRead);
        TStrStream S(&F, 65535);
        S.SetCharset(Charset);
        Lines = 0;
        while (!S.Eof()) {
            Units += S.ReadLine().size();
            ++Lines;
        }
    }
    Finish(State, Path, Lines, Units);
}

// Qt's text stream takes only the encodings of its own list, which has no Shift_JIS: that file
// goes through the named QStringDecoder, a block at a time, cut into one QString per line as
// readLine cuts them (without the CR LF). False when the decoder is missing or meets an error.
bool ReadLinesDecoded(const QString& Path, const char* Encoding, int64_t& Lines, int64_t& Units)
{
    QFile F(Path);
    QStringDecoder Decoder(Encoding);
    if (!F.open(QIODevice::ReadOnly) || !Decoder.isValid())
        return false;
    QString Pending;
    auto TakeLines = [&](bool AtEnd) {
        qsizetype Start = 0;
        for (qsizetype Nl; (Nl = Pending.indexOf(u'\n', Start)) >= 0; Start = Nl + 1) {
            const qsizetype End = Nl > Start && Pending[Nl - 1] == u'\r' ? Nl - 1 : Nl;
            const QString Line = Pending.mid(Start, End - Start);
            Units += Line.size();
            ++Lines;
        }
        if (AtEnd && Start < Pending.size()) {
            Units += Pending.size() - Start;
            ++Lines;
            Start = Pending.size();
        }
        Pending.remove(0, Start);
    };
    for (QByteArray Block; !(Block = F.read(65536)).isEmpty();) {
        Pending += Decoder.decode(Block);
        TakeLines(false);
    }
    Pending += Decoder.decode(QByteArrayView());
    TakeLines(true);
    return !Decoder.hasError();
}

void BM_QTextStream_ReadLine(benchmark::State& State)
{
    const int Which = int(State.range(0));
    const QString& Path = FileFor(Which);
    int64_t Lines = 0, Units = 0;
    for (auto _ : State) {
        Lines = 0;
        if (Which == 1) {
            if (!ReadLinesDecoded(Path, "Shift_JIS", Lines, Units)) {
                State.SkipWithError("Qt does not decode Shift_JIS here");
                return;
            }
            continue;
        }
        QFile F(Path);
        F.open(QIODevice::ReadOnly);
        QTextStream T(&F);
        T.setEncoding(Which == 0 ? QStringConverter::Utf8 : QStringConverter::Utf16LE);
        T.setAutoDetectUnicode(false);
        QString Line;
        while (T.readLineInto(&Line)) {
            Units += Line.size();
            ++Lines;
        }
    }
    Finish(State, Path, Lines, Units);
}

void BM_StdGetline(benchmark::State& State)
{
    const int Which = int(State.range(0));
    const QString& Path = FileFor(Which);
    int64_t Lines = 0, Units = 0;
    for (auto _ : State) {
        std::ifstream In(QFile::encodeName(Path).toStdString(), std::ios::binary);
        std::string Line;
        Lines = 0;
        while (std::getline(In, Line)) {
            Units += int64_t(Line.size());
            ++Lines;
        }
        // In UTF-16LE every line ends in "\n\0": the last NUL stands alone after the last
        // "\n" and reads as one more line.
        if (Which == 2 && Lines > 0)
            --Lines;
    }
    Finish(State, Path, Lines, Units);
}

} // namespace

// Argument: 0 UTF-8, 1 Shift_JIS, 2 UTF-16LE.
BENCHMARK(BM_TStrStream_ReadLine)->ArgName("charset")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextStream_ReadLine)->ArgName("charset")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdGetline)->ArgName("charset")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
