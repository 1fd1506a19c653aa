#pragma once
// The plug-in list is read in child processes: each plug-in file is loaded by a reader process
// (the trasklet executable started with a hidden switch), which asks the plug-in's exports and
// writes what it answered to its standard output. A plug-in that crashes, hangs or garbles
// its answer there ends only that process; the window or the batch run reports it and leaves it
// out.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace Trasklet {

// The hidden switch of the reader process: "trasklet --trasklet-read-plugin PATH [--icon]".
inline constexpr char PluginReaderSwitch[] = "--trasklet-read-plugin";
inline constexpr char PluginReaderIconSwitch[] = "--icon";

// What one plug-in said about itself.
struct TPluginAnswer {
    // False when the library did not load, has no GetPluginInfo, or threw while it was asked.
    bool Listed = false;
    QString Info;          // the information text
    QString Version;       // the version text; empty when it has none
    uint32_t Exports = 0;  // bit 0: ConvertToXBEL, bit 1: ConvertFromXBEL
    QImage Icon;           // ARGB32, at most IconLimit x IconLimit; null when it has none
};
inline constexpr int PluginAnswerIconLimit = 256;
// A longer answer is refused whole.
inline constexpr qsizetype PluginAnswerLimit = 4 * 1024 * 1024;

// The answer as the reader writes it: a header line, then fields "NAME LENGTH\n" + LENGTH bytes
// + "\n" (listed, info, version, exports, icon), each at most once, ended by "end 0\n\n".
QByteArray EncodePluginAnswer(const TPluginAnswer& Answer);
// Reads an answer; nullopt for anything that is not one whole answer of the form above.
std::optional<TPluginAnswer> DecodePluginAnswer(const QByteArray& Bytes);

// The reader's side: loads Path (with the same checks as a conversion), asks the exports and
// writes the encoded answer to the file descriptor AnswerFd. Returns the exit status (0).
int RunPluginReader(const QString& Path, bool WithIcon, int AnswerFd);

// The program started as the reader; empty until set (the programs set their own executable).
void SetPluginReaderProgram(const QString& Program);
QString PluginReaderProgram();

// Starts the reader for Path and waits for its answer (a bounded time). nullopt, with Error
// saying why, when the reader crashed, failed, did not answer in time or garbled its answer.
std::optional<TPluginAnswer> AskPluginReader(const QString& Path, bool WithIcon, QString& Error);

}  // namespace Trasklet
