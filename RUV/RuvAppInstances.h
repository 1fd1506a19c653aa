#pragma once
// The registry of running instances in a named block of shared memory, and the hand-off of
// a second start's arguments to the instance that was activated last. The block, the mutex and
// the window sockets all live in the session's runtime folder, so sessions with folders of
// their own keep registries of their own.
//
// Block layout (1000 bytes, integers 32-bit little-endian):
//   0                 First: window that receives hand-offs (0 when none)
//   4                 Capacity: number of window slots, written by the creator
//   8                 Slots: 4 x Capacity window handles, 0 = free
//   8 + 4 x Capacity  message length and text: left zero. Each hand-off's text travels inside
//                     its own window message, so concurrent second starts cannot overwrite
//                     one another's text and a text may be of any length.

#include "RUV/RuvCommonMemoryStream.h"
#include "platform/InstanceIpc.h"

class TArgumentSpool;
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

constexpr uint32_t WM_USER = 0x0400;
// A second instance hands over its command line (wParam 1, lParam 0, the text as the
// message's data).
constexpr uint32_t WM_INSTANCE_PARAMS = WM_USER + 1000;

constexpr int32_t AppInstancesBlockSize = 1000;
constexpr int AppInstancesMaxCapacity = (AppInstancesBlockSize - 12) / 4;  // 247
// How long a second start waits for the running instance to take its arguments, also while
// that instance is still coming up.
constexpr int HandOffTimeoutMs = 30000;

class TAppInstances : public TObject {
public:
    WLX_CLASSNAME(TAppInstances)
    // Raises EFCreateError "共有メモリ[Name]を開けません" when the block cannot be had, also
    // when a block of that name belongs to another user or holds an impossible capacity.
    TAppInstances(const QString& Name, int Capacity);
    ~TAppInstances() override;

    bool AlreadyExists() const { return FMemory->AlreadyExists(); }
    HWND GetFirst();
    void SetFirst(HWND Wnd);
    // False when every slot holds a live window; dead slots are reused.
    bool Add(HWND Wnd);
    void Remove(HWND Wnd);
    int LiveCount();
    // Sends WM_INSTANCE_PARAMS with Text to First (or to the window To) and waits until it has
    // been handled (see SendMessageW for the wait). False, with the reason in Error, when it was
    // not: no First, First cannot be reached or belongs to another user, or it did not take the
    // text in time.
    bool SendMessage(const QString& Text, int TimeoutMs = HandOffTimeoutMs, TSendError* Error = nullptr, HWND To = 0);
    // The hand-off text carried by a WM_INSTANCE_PARAMS message (UTF-16LE); empty for data that
    // is not such a text.
    static QString ReadMessage(const QByteArray& Data);

    int Capacity() const { return int(FSlots.size()); }
    const std::vector<HWND>& Slots() const { return FSlots; }
    TCommonMemoryStream* Memory() const { return FMemory.get(); }

    // Whether a registered window still exists: by default its process runs and its socket is
    // in this session's folder, so a slot of a gone instance (or of a process that took its
    // id since) never blocks.
    std::function<bool(HWND)> WindowExists = SessionWindowExists;
    static bool SessionWindowExists(HWND Wnd);

private:
    int32_t ReadInt(int64_t Offset);
    void WriteInt(int64_t Offset, int32_t Value);
    void ReadTable();
    void WriteTable();
    int LiveCountUnlocked();

    QString FName;
    std::unique_ptr<TCommonMemoryStream> FMemory;
    std::vector<HWND> FSlots;
};

// Each argument as its length in characters (decimal), ":", the argument and CR LF, so an
// argument keeps any line break or blank inside it.
QString BuildHandOffText(const QStringList& Args);
// The arguments of a hand-off text, in order, empty ones included. A text that breaks the
// form gives the arguments before the break (and a warning); Whole, when given, tells whether
// the text was read to its end.
QStringList SplitHandOffText(const QString& Text, bool* Whole = nullptr);

enum class TSecondStart {
    Run,        // this process starts its window: it is the first instance, or the registry
                // belongs to another user (logged) and is left alone
    HandedOff,  // an instance runs and took the arguments (or there were none): end, exit 0
    Failed,     // an instance runs but did not take the arguments (said on stderr): end with
                // SecondStartFailedExitCode
    NoLock,     // no lock file can be had (the mutex's Error says why), so whether an instance
                // runs cannot be told: end with NoLockExitCode, opening nothing
};
constexpr int SecondStartFailedExitCode = 2;
constexpr int NoLockExitCode = 3;

// A window of another instance of this user registered in BlockName that takes connections on
// its socket; 0 when none does.
HWND AnsweringInstance(const QString& BlockName);

// Program start. Takes Mutex when no instance runs (Run): a free lock whose instance still
// answers on its socket (the lock file was removed or replaced under it) is no free lock, and
// the arguments are sent to that instance directly. Otherwise leaves Args, when there
// are any, in the spool of the registry BlockName (RUV/RuvArgumentSpool.h) and ends at once
// (HandedOff): the running instance takes them when it can, however busy or still coming up it
// is. An instance that ended just then leaves the mutex to this start, which then runs with its
// arguments. Only when no spool can be written are the arguments sent through the registry as
// a message, waiting up to TimeoutMs for the instance to take them; a runtime folder where no
// window can have a socket ends that at once.
TSecondStart SecondStart(TNamedMutex& Mutex, const QStringList& Args,
                         const QString& BlockName = QStringLiteral("hWendlarix.appinst"),
                         int TimeoutMs = HandOffTimeoutMs);

// The receiving side, for the main window of the instance:
// - Activated on every activation of the application: the first call opens the registry,
//   listens for hand-offs and adds the window; every call makes the window First, so the
//   instance activated last receives hand-offs.
// - A hand-off (WM_INSTANCE_PARAMS) calls OnParams with the arguments of its text; what the
//   handler raises goes to the application's exception handler.
// - Close, or destroying the object, removes the window and frees the registry (the main
//   window going).
// - Hand-offs that come while no OnParams is set (the program is still coming up) wait in a
//   queue; the first Activated with OnParams set hands them over in their order.
// - Spooled arguments are taken on every Activated with OnParams set and whenever new ones
//   arrive in the spool; until then they stay in the spool. The first Activated drops what was
//   spooled before this process started, and Close drops what the window did not take (each
//   with a log line): arguments open in the instance they were handed to or not at all.
// A registry that cannot be had (another user's block) is logged and left alone; the window
// then runs without hand-offs.
//
// The program start makes the instance's registry as soon as it holds the mutex and leaves it
// with SetProcessInstance; the main window takes it over with Take, so a second start during
// the rest of the start-up (the data-folder dialog included) loses nothing.
class TFirstInstance {
public:
    explicit TFirstInstance(const QString& BlockName = QStringLiteral("hWendlarix.appinst"));
    ~TFirstInstance();
    TFirstInstance(const TFirstInstance&) = delete;
    TFirstInstance& operator=(const TFirstInstance&) = delete;

    void Activated(HWND Wnd = ProcessWindowHandle());
    void Close();

    std::function<void(const QStringList& Lines)> OnParams;

    // The process's registry left by the program start, when it is for BlockName; else a new one.
    static std::unique_ptr<TFirstInstance> Take(const QString& BlockName);
    static void SetProcessInstance(std::unique_ptr<TFirstInstance> Instance);

    HWND Window() const { return FWnd; }
    int QueuedCount() const { return int(FQueued.size()); }
    TAppInstances* Instances() const { return FInstances.get(); }
    bool Listening() const;

    // Opens what waits in the spool (see RUV/RuvArgumentSpool.h); nothing while OnParams is unset.
    void TakeSpooled();

private:
    int64_t Message(uint32_t Msg, uint64_t WParam, const QByteArray& Data);
    void Deliver(const QStringList& Lines);

    QString FBlockName;
    HWND FWnd = 0;
    bool FOpened = false;
    std::unique_ptr<TAppInstances> FInstances;
    std::unique_ptr<TWindowMessageServer> FServer;
    std::unique_ptr<TArgumentSpool> FSpool;
    std::vector<QStringList> FQueued;
};
