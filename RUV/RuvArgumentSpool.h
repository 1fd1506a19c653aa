#pragma once
// The spool of handed-over arguments: a second start leaves its arguments as one file in a
// folder of the user's runtime folder and ends; the running window takes every file it finds
// there when it is told of new ones, when it is activated and when it comes back from a stall,
// and removes each file as it takes it, so each start's arguments open once.
//
// A file is written under a temporary name and renamed into place whole, so the window never
// reads half of one. The folder is private to the user (mode 0700), and every file is still
// read as outside input: a regular file of this user, at most SpoolFileMaxSize bytes, a known
// first line and a hand-off text (see BuildHandOffText) that fills the rest exactly. A file
// that breaks any of that is removed with a warning and nothing of it opens.
//
// Arguments are opened only by the instance they were handed to: what it did not take by its
// end is dropped then, with a line in the log, and a start drops what was spooled before it
// began, with everything in the folder that is no spool file.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QTimer;

// Longest spool file; the whole command line of a process is far shorter.
constexpr qint64 SpoolFileMaxSize = 4 << 20;
// Files taken in one pass; the rest follow in the next pass, on a later turn of the event loop.
constexpr int SpoolFilesPerPass = 256;

// When this process started, in milliseconds since 1970.
qint64 ProcessStartedMs();

// The bytes of a spool file for Args.
QByteArray EncodeSpoolFile(const QStringList& Args);
// The arguments of a spool file; false for bytes that are not one as EncodeSpoolFile writes it
// (Args is then empty).
bool DecodeSpoolFile(const QByteArray& Bytes, QStringList& Args);

class TArgumentSpool {
public:
    // The spool of the registry BlockName, in <runtime folder>/<BlockName>.spool.
    explicit TArgumentSpool(const QString& BlockName);
    ~TArgumentSpool();
    TArgumentSpool(const TArgumentSpool&) = delete;
    TArgumentSpool& operator=(const TArgumentSpool&) = delete;

    // The folder, created (mode 0700) when missing; empty when no private folder can be had.
    QString Folder() const;

    // Writes Args as a new file; its full path, or empty (with the reason in Error) when it
    // cannot be written.
    QString Put(const QStringList& Args, QString* Error = nullptr) const;

    // Takes up to SpoolFilesPerPass files, oldest first: each is removed and its arguments
    // handed to Take in that order. True when more files wait.
    bool TakeSome(const std::function<void(const QStringList& Args)>& Take) const;

    // Removes the spool files of starts before BeforeMs (milliseconds since 1970), each with a
    // log line giving Why, and everything else in the folder but the temporary files of starts
    // that may be writing now.
    void DropLeftOver(qint64 BeforeMs, const char* Why) const;

    // Calls OnArrival (on the event loop) whenever files arrive in the folder, until the
    // object goes; without a file watch a timer looks every second.
    void Watch(const std::function<void()>& OnArrival);
    // Lives as long as the watch: the context of calls queued for this spool.
    QObject* Context() const { return FContext.get(); }

private:
    QString FBlockName;
    std::unique_ptr<QObject> FContext = std::make_unique<QObject>();
    std::unique_ptr<QFileSystemWatcher> FWatcher;
    std::unique_ptr<QTimer> FTimer;
};
