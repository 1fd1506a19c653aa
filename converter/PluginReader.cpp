/*
 * Implements both ends of a question put to a separate process. AskPluginReader runs in the asking
 * program: it starts ReaderProgram, waits, and turns a timeout, crash, bad status or malformed
 * output into an error text. RunPluginReader runs in the started process: it queries the library,
 * collects the results in a TPluginAnswer and writes them out encoded. EncodePluginAnswer and
 * DecodePluginAnswer must agree on the format, and the decoder checks every field because the
 * bytes come from a process that ran plug-in code. SetPluginReaderProgram has to be called before
 * the first question.
 */
#include "converter/PluginReader.h"

#include "converter/PluginHost.h"

#include <QProcess>
#include <QSet>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Trasklet {

namespace {

const QByteArray AnswerHeader = QByteArrayLiteral("TRASKLET-PLUGIN-ANSWER 1\n");
// A reader that has not answered by then is taken for hanging.
constexpr int ReaderTimeoutMs = 60000;

// Shared by all questions and accessed without a lock, so set it before other threads could ask.
QString ReaderProgram;

// The size counts the bytes of the value alone, which may therefore contain line breaks itself.
// "version" with "1.2" becomes "version 3\n1.2\n".
void AppendField(QByteArray& Out, const char* Name, const QByteArray& Value)
{
    Out += Name;
    Out += ' ';
    Out += QByteArray::number(Value.size());
    Out += '\n';
    Out += Value;
    Out += '\n';
}

// Shifting fixes the byte order whatever the machine's own: 256 becomes the bytes 0, 1, 0, 0.
void AppendUInt32(QByteArray& Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Out += char((V >> (8 * I)) & 0xFF);
}

// The caller must make sure that four bytes exist from At on. The cast to uint8_t keeps a byte
// above 127 from being sign-extended over the others.
uint32_t UInt32At(const QByteArray& Bytes, qsizetype At)
{
    uint32_t V = 0;
    for (int I = 3; I >= 0; --I)
        V = (V << 8) | uint8_t(Bytes[At + I]);
    return V;
}

// The icon field: width and height (32 bits each, little-endian), then the ARGB32 pixels row
// by row.
QByteArray IconBytes(const QImage& Icon)
{
    // This format has exactly four bytes a pixel, which the row length below relies on.
    const QImage Image = Icon.convertToFormat(QImage::Format_ARGB32);
    QByteArray Out;
    AppendUInt32(Out, uint32_t(Image.width()));
    AppendUInt32(Out, uint32_t(Image.height()));
    for (int Y = 0; Y < Image.height(); ++Y)
        Out.append(reinterpret_cast<const char*>(Image.constScanLine(Y)), qsizetype(Image.width()) * 4);
    return Out;
}

// Icon is assigned only after every check has passed.
bool DecodeIcon(const QByteArray& Bytes, QImage& Icon)
{
    if (Bytes.size() < 8)
        return false;
    const uint32_t Width = UInt32At(Bytes, 0), Height = UInt32At(Bytes, 4);
    // The sides are limited before they are multiplied, so the product stays at or below 256 * 256
    // * 4 = 262144. A 16 x 16 icon must come as exactly 8 + 1024 = 1032 bytes.
    if (Width < 1 || Height < 1 || Width > PluginAnswerIconLimit || Height > PluginAnswerIconLimit
        || Bytes.size() != 8 + qsizetype(Width) * qsizetype(Height) * 4)
        return false;
    QImage Image(int(Width), int(Height), QImage::Format_ARGB32);
    if (Image.isNull())
        return false;
    for (int Y = 0; Y < int(Height); ++Y)
        std::memcpy(Image.scanLine(Y), Bytes.constData() + 8 + qsizetype(Y) * Width * 4, size_t(Width) * 4);
    Icon = Image;
    return true;
}

// toLongLong alone would also take a sign or surrounding spaces. Empty input is refused.
bool AllDigits(const QByteArray& Bytes)
{
    for (const char C : Bytes)
        if (C < '0' || C > '9')
            return false;
    return !Bytes.isEmpty();
}

QImage PluginIcon(const TPluginLibrary& Lib)
{
    auto GetIcon = reinterpret_cast<TGetPluginIconFunc>(Lib.Symbol(TRASKLET_EXPORT_GET_PLUGIN_ICON));
    if (!GetIcon)
        return QImage();
    size_t Size = 0;
    const unsigned char* Bytes = GetIcon(&Size);
    // A picture larger than this is no list icon.
    if (!Bytes || Size == 0 || Size > 1024 * 1024)
        return QImage();
    QImage Icon;
    Icon.loadFromData(Bytes, int(Size));
    // The longer side becomes the limit: 512 x 128 shrinks to 256 x 64. A larger icon would make
    // DecodeIcon refuse the whole answer.
    if (Icon.width() > PluginAnswerIconLimit || Icon.height() > PluginAnswerIconLimit)
        Icon = Icon.scaled(PluginAnswerIconLimit, PluginAnswerIconLimit, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    // Bytes belong to the library: the decoded image is a deep copy, so it survives unloading.
    return Icon;
}

// write may take only part of the bytes, so the loop goes on from Done. An interrupted call is
// repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int Fd, const QByteArray& Bytes)
{
    for (qsizetype Done = 0; Done < Bytes.size();) {
        const ssize_t N = ::write(Fd, Bytes.constData() + Done, size_t(Bytes.size() - Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        Done += N;
    }
    return true;
}

}  // namespace

QByteArray EncodePluginAnswer(const TPluginAnswer& Answer)
{
    QByteArray Out = AnswerHeader;
    AppendField(Out, "listed", Answer.Listed ? "1" : "0");
    if (Answer.Listed) {
        AppendField(Out, "info", Answer.Info.toUtf8());
        AppendField(Out, "version", Answer.Version.toUtf8());
        // The mask keeps the value to one digit from 0 to 3, the only form the decoder takes.
        AppendField(Out, "exports", QByteArray::number(Answer.Exports & 3));
        if (!Answer.Icon.isNull())
            AppendField(Out, "icon", IconBytes(Answer.Icon));
    }
    AppendField(Out, "end", QByteArray());
    return Out;
}

std::optional<TPluginAnswer> DecodePluginAnswer(const QByteArray& Bytes)
{
    if (Bytes.size() > PluginAnswerLimit || !Bytes.startsWith(AnswerHeader))
        return std::nullopt;
    TPluginAnswer Answer;
    QSet<QByteArray> Seen;
    qsizetype P = AnswerHeader.size();
    for (;;) {
        const qsizetype Eol = Bytes.indexOf('\n', P);
        const qsizetype Space = Bytes.indexOf(' ', P);
        // A space beyond the line break belongs to a later line, so this line has no length.
        if (Eol < 0 || Space < 0 || Space > Eol)
            return std::nullopt;
        const QByteArray Name = Bytes.mid(P, Space - P);
        const QByteArray Digits = Bytes.mid(Space + 1, Eol - Space - 1);
        // Eight digits give at most 99999999, so the conversion cannot overflow.
        if (!AllDigits(Digits) || Digits.size() > 8)
            return std::nullopt;
        const qsizetype Length = Digits.toLongLong();
        // If the line break was the last byte, the size left is -1 and even length 0 is refused
        // before Bytes[Start + Length] is read.
        const qsizetype Start = Eol + 1;
        // The value and the line break after it must both be there.
        if (Length > Bytes.size() - Start - 1 || Bytes[Start + Length] != '\n')
            return std::nullopt;
        const QByteArray Value = Bytes.mid(Start, Length);
        P = Start + Length + 1;
        if (Seen.contains(Name))
            return std::nullopt;
        Seen.insert(Name);
        if (Name == "end") {
            // Nothing may follow the end field, so an answer with trailing output is refused.
            if (Length != 0 || P != Bytes.size() || !Seen.contains("listed"))
                return std::nullopt;
            // The only successful way out of the loop, with "end" already in Seen; the count of 2
            // below therefore means "listed" and "end".
            break;
        }
        if (Name == "listed") {
            if (Value != "0" && Value != "1")
                return std::nullopt;
            Answer.Listed = Value == "1";
        } else if (Name == "info") {
            Answer.Info = QString::fromUtf8(Value);
        } else if (Name == "version") {
            Answer.Version = QString::fromUtf8(Value);
        } else if (Name == "exports") {
            if (Value.size() != 1 || Value[0] < '0' || Value[0] > '3')
                return std::nullopt;
            Answer.Exports = uint32_t(Value[0] - '0');
        } else if (Name == "icon") {
            if (!DecodeIcon(Value, Answer.Icon))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // A listed plug-in always says what it is; an unlisted one says nothing more.
    if (Answer.Listed ? !Seen.contains("info") || !Seen.contains("exports") : Seen.size() != 2)
        return std::nullopt;
    return Answer;
}

// A plug-in that cannot be listed still gets a complete answer and status 0; status 1 means that
// the answer could not be written.
int RunPluginReader(const QString& Path, bool WithIcon, int AnswerFd)
{
    TPluginAnswer Answer;
    try {
        // Lib goes out of scope before the answer is encoded, so nothing kept in Answer may point
        // into the library.
        TPluginLibrary Lib(Path);
        auto GetInfo = reinterpret_cast<TGetPluginInfoFunc>(Lib.Symbol(TRASKLET_EXPORT_GET_PLUGIN_INFO));
        if (GetInfo) {
            Answer.Info = Lib.TakeString(GetInfo());
            if (auto GetVersion = reinterpret_cast<TGetPluginVersionInfoFunc>(
                    Lib.Symbol(TRASKLET_EXPORT_GET_PLUGIN_VERSION_INFO)))
                Answer.Version = Lib.TakeString(GetVersion());
            if (WithIcon)
                Answer.Icon = PluginIcon(Lib);
            // Page 0 sets bit 0 and page 1 sets bit 1, so a plug-in with both exports gives 3.
            for (int Page = 0; Page < 2; ++Page)
                if (Lib.Symbol(ConvertExportName(Page)))
                    Answer.Exports |= 1u << Page;
            Answer.Listed = true;
        }
    } catch (...) {
        // A plug-in that throws while it is asked is left out like one that does not load.
        Answer = TPluginAnswer();
    }
    return WriteAll(AnswerFd, EncodePluginAnswer(Answer)) ? 0 : 1;
}

void SetPluginReaderProgram(const QString& Program) { ReaderProgram = Program; }

QString PluginReaderProgram() { return ReaderProgram; }

std::optional<TPluginAnswer> AskPluginReader(const QString& Path, bool WithIcon, QString& Error)
{
    if (ReaderProgram.isEmpty()) {
        Error = QStringLiteral("no reader program is set");
        return std::nullopt;
    }
    QStringList Args{QString::fromLatin1(PluginReaderSwitch), Path};
    if (WithIcon)
        Args.append(QString::fromLatin1(PluginReaderIconSwitch));
    QProcess Reader;
    // What the plug-in or a crash report prints goes where the program's own messages go.
    Reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A plug-in that reads standard input gets end of file at once and cannot take the program's
    // input.
    Reader.setStandardInputFile(QProcess::nullDevice());
    Reader.start(ReaderProgram, Args);
    // Starting and finishing each have the full time limit.
    if (!Reader.waitForStarted(ReaderTimeoutMs)) {
        Error = QStringLiteral("the reader could not be started: ") + Reader.errorString();
        return std::nullopt;
    }
    if (!Reader.waitForFinished(ReaderTimeoutMs)) {
        // The wait after the kill is unbounded so that the process is gone before this returns.
        Reader.kill();
        Reader.waitForFinished(-1);
        Error = QStringLiteral("no answer within %1 seconds").arg(ReaderTimeoutMs / 1000);
        return std::nullopt;
    }
    // Tested before the exit code, which means nothing after a crash.
    if (Reader.exitStatus() == QProcess::CrashExit) {
        Error = QStringLiteral("crashed while its information was read");
        return std::nullopt;
    }
    if (Reader.exitCode() != 0) {
        Error = QStringLiteral("ended with status %1 while its information was read").arg(Reader.exitCode());
        return std::nullopt;
    }
    std::optional<TPluginAnswer> Answer = DecodePluginAnswer(Reader.readAllStandardOutput());
    if (!Answer)
        Error = QStringLiteral("gave a malformed answer");
    return Answer;
}

}  // namespace Trasklet
