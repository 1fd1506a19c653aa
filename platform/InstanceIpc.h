#pragma once
// Pieces between instances of the program run by one user: the per-user runtime folder, a
// named mutex and a file lock over flock, and window messages carried over a local socket.
//
// A program window is named by the id of the process that owns it (each instance has one main
// window). A message to a window goes to the local socket of that process, in a folder only the
// user can enter; the receiver checks the peer's user id and drops anything from another user.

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
// kind under the temporary folder. Empty when neither can be had.
QString UserRuntimeDir();
// The folder (mode 0700) that holds the window sockets.
QString WindowSocketDir();
QString WindowSocketPath(HWND Wnd);

// True when the peer of the connected local socket Fd runs under Uid.
bool PeerUidMatches(int Fd, uid_t Uid);

// A mutex named for the user session: held while this object holds the flock of
// <runtime>/<Name>.lock. The system frees it when the process ends, crashed or not.
class TNamedMutex {
public:
    explicit TNamedMutex(const QString& Name);
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Takes the mutex when nobody holds it; false when another holder has it. When no lock
    // file can be had at all the answer is true (without holding anything), so the program
    // still starts.
    bool TryAcquire();
    bool Held() const { return FHeld; }
    void Release();

private:
    QString FPath;
    int FFd = -1;
    bool FHeld = false;
};

// Holds an exclusive flock of <runtime>/<Name>.lock for its lifetime (waiting for it).
class TFileLockGuard {
public:
    explicit TFileLockGuard(const QString& Name);
    ~TFileLockGuard();
    TFileLockGuard(const TFileLockGuard&) = delete;
    TFileLockGuard& operator=(const TFileLockGuard&) = delete;
    bool Locked() const { return FFd >= 0; }

private:
    int FFd = -1;
};

// Receives the window messages sent to one window of this process.
class TWindowMessageServer : public QObject {
    Q_OBJECT
public:
    using TMessageHandler = std::function<int64_t(uint32_t Msg, uint64_t WParam, int64_t LParam)>;

    explicit TWindowMessageServer(QObject* Parent = nullptr);
    ~TWindowMessageServer() override;

    bool Listen(HWND Wnd = ProcessWindowHandle());
    void Close();
    bool IsListening() const;

    TMessageHandler OnMessage;
    // The only user whose messages are taken; anyone else's connection is dropped unread.
    uid_t ExpectedUid;

private:
    void NewConnection();
    void ReadFrame(QLocalSocket* Socket);

    std::unique_ptr<QLocalServer> FServer;
};

// Sends a message to Wnd and waits until its handler has run; false when the window cannot
// be reached, refuses the connection or does not answer in time.
bool SendMessageW(HWND Wnd, uint32_t Msg, uint64_t WParam, int64_t LParam,
                  int64_t* Result = nullptr, int TimeoutMs = 15000);
