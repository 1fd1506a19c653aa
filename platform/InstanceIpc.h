#pragma once
// Pieces between instances of the program run by one user: the per-user runtime folder, a
// named mutex over flock, and window messages carried over a local socket.
//
// A program window is named by the id of the process that owns it (each instance has one main
// window). A message to a window goes to the local socket of that process, in a folder only the
// user can enter; each side checks the other's user id (SO_PEERCRED) and drops anything that
// belongs to another user.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

using HWND = intptr_t;

// The window handle of this process.
HWND ProcessWindowHandle();
// True while the process behind Wnd runs (and may be signalled by this user).
bool IsWindow(HWND Wnd);

// $XDG_RUNTIME_DIR when it is a folder of this user closed to others; else a folder of that
// kind (mode 0700) under the user's cache folder, one per host. Empty when neither can be had.
QString UserRuntimeDir();
// The folder (mode 0700) that holds the window sockets.
QString WindowSocketDir();
// The path of the window socket of Wnd; empty when the session has no runtime folder. A path
// longer than a local socket's address takes is given all the same (see SocketPathFits).
QString WindowSocketPath(HWND Wnd);
// True when a local socket can be bound at Path: its bytes fit the socket address.
bool SocketPathFits(const QString& Path);

// What an entry of the runtime folder must be to be used.
enum class TRuntimeEntry {
    File,    // a regular file of this user
    Folder,  // a folder of this user, mode 0700
    None,    // nothing: whatever is there is stale (a socket of a process gone)
};
// Makes the entry at Path (inside a private folder of this user, which is what lets its
// entries be taken as the program's own) one that fits Kind, or absent: an entry of another
// kind or of another user is removed (a folder only when it is empty) and logged; a folder of
// this user open to others is closed to them. Two starts that find the same entry replace it
// once: they take turns on the lock of the folder that holds it. False, with the reason in
// Why, when an entry that does not fit stays.
bool ClearRuntimeEntry(const QString& Path, TRuntimeEntry Kind, QString* Why = nullptr);
// Creates Path as a private folder (mode 0700) when missing, clearing what does not fit in
// its place first; false when no such folder can be had.
bool EnsurePrivateRuntimeFolder(const QString& Path);
// True when the peer of the connected local socket Fd runs under Uid.
bool PeerUidMatches(int Fd, uid_t Uid);
// Sets the sticky bit on an entry of ours in the runtime folder, which keeps the folder's
// periodic clean-up from removing it however long it goes untouched.
void KeepRuntimeEntry(const QString& Path);
// True when the window Wnd of this user takes connections on its socket: a running instance,
// whatever became of its lock file.
bool WindowAnswers(HWND Wnd, int TimeoutMs = 2000);

// A mutex named for the user session: held while this object holds the flock of
// <runtime>/<Name>.lock, which carries the sticky bit. The system frees it when the process
// ends, crashed or not.
// Destroying the object releases it.
class TNamedMutex {
public:
    explicit TNamedMutex(const QString& Name);
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Takes the mutex when nobody holds it; false when another holder has it, and false too
    // when no lock file of this user can be had (no runtime folder, or an object in the lock
    // file's place that cannot be replaced): Error() then says why. Something else in the lock
    // file's place (a link, a FIFO, a folder, a file of another user) is replaced by a new
    // lock file first.
    bool TryAcquire();
    // Waits until the mutex is free and takes it; false (holding nothing) when no lock file of
    // this user can be had.
    bool Acquire();
    bool Held() const { return FHeld; }
    // While held: when the lock file was removed or replaced, makes a new one and takes it, so
    // later starts find the mutex held again. False when the mutex is not held now.
    bool Renew();
    void Release();
    // Why the last TryAcquire or Acquire had no lock file; empty when it had one.
    QString Error() const { return FError; }

private:
    bool Open();

    QString FPath;
    int FFd = -1;
    bool FHeld = false;
    QString FError;
};

// Longest message data a window takes; a longer frame is refused unread.
constexpr uint32_t MaxWindowMessageData = 16u << 20;

// A window message as it travels: message number (4 bytes), wParam (8), lParam (8) and data
// length (4), all little-endian, then the data.
struct TWindowMessage {
    uint32_t Msg = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
    QByteArray Data;
};
constexpr int WindowMessageHeadSize = 24;
QByteArray EncodeWindowMessage(const TWindowMessage& Message);

// Reads one message frame from bytes as they arrive from a sender. It never asks for more than
// the frame holds, so what follows the frame stays with the caller; a frame announcing more
// data than MaxWindowMessageData is refused before any of its data is read.
class TWindowFrameReader {
public:
    enum class TState { More, Whole, Refused };
    // The bytes the frame still needs (0 once it is whole or refused).
    qint64 Wanted() const;
    // Takes Bytes, at most Wanted() of them (more is refused).
    TState Feed(const QByteArray& Bytes);
    TState State() const { return FState; }
    const TWindowMessage& Message() const { return FMessage; }
    void Reset();

private:
    TState FState = TState::More;
    QByteArray FHead;
    bool FHaveHead = false;
    uint32_t FLength = 0;
    TWindowMessage FMessage;
};

// Receives the window messages sent to one window of this process.
//
// A message travels in one connection: the sender writes the message number, wParam, lParam
// and a length-prefixed block of data; once the whole frame is in, the receiver says it is
// ready; a sender that is still waiting commits, and only then the handler runs and its result
// goes back. A sender that gave up before the receiver was ready has closed its connection,
// and its message is dropped unhandled: a message is handled once, or its sender knows it
// was not.
class TWindowMessageServer : public QObject {
    Q_OBJECT
public:
    using TMessageHandler =
        std::function<int64_t(uint32_t Msg, uint64_t WParam, int64_t LParam, const QByteArray& Data)>;

    explicit TWindowMessageServer(QObject* Parent = nullptr);
    ~TWindowMessageServer() override;

    bool Listen(HWND Wnd = ProcessWindowHandle());
    void Close();
    bool IsListening() const;

    TMessageHandler OnMessage;
    // The only user whose messages are taken; anyone else's connection is dropped unread.
    uid_t ExpectedUid;

private:
    class TConnection;
    void NewConnection();
    void Advance(TConnection* Connection);

    std::unique_ptr<QLocalServer> FServer;
    QString FPath;
};

enum class TSendError {
    None,
    NoWindow,  // no such window, or it does not listen
    Foreign,   // the window's socket belongs to another user
    NoAnswer,  // the window did not take the message in time, or the connection broke
    TooLarge,  // more data than a window takes
    NoSocket,  // no window can have a socket in this runtime folder: its path is too long
};

// Sends a message with Data to Wnd and waits until its handler has run. The wait for the
// window to take the message is bounded by TimeoutMs; once it has taken it, the call waits for
// the handler's result as long as the connection stands. False (with the reason in Error) when
// the message was not handled.
bool SendMessageW(HWND Wnd, uint32_t Msg, uint64_t WParam, int64_t LParam, int64_t* Result = nullptr,
                  int TimeoutMs = 15000, const QByteArray& Data = QByteArray(), TSendError* Error = nullptr);
