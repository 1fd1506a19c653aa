#include "RUV/RuvAppInstances.h"
#include "RUV/RuvArgumentSpool.h"
#include "RUV/RuvClasses.h"
#include "RUV/RuvCommonMemoryStream.h"
#include "platform/AppException.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString TableLockName(const QString& Name) { return Name + QStringLiteral(".table"); }

// How often a second start asks again while the running instance is still coming up.
constexpr int RetryPauseMs = 25;

std::unique_ptr<TFirstInstance>& ProcessInstance()
{
    static std::unique_ptr<TFirstInstance> Instance;
    return Instance;
}
}  // namespace

bool TAppInstances::SessionWindowExists(HWND Wnd)
{
    if (!IsWindow(Wnd))
        return false;
    const QString Path = WindowSocketPath(Wnd);
    struct stat St{};
    return !Path.isEmpty() && ::lstat(QFile::encodeName(Path).constData(), &St) == 0 && S_ISSOCK(St.st_mode) &&
           St.st_uid == ::geteuid();
}

TAppInstances::TAppInstances(const QString& Name, int Capacity) : FName(Name)
{
    auto Refuse = [&Name] {
        return EFCreateError(QStringLiteral("共有メモリ[") + Name + QStringLiteral("]を開けません"));
    };
    // A table that does not fit the block is refused before a block is made for it.
    if (Capacity < 0 || Capacity > AppInstancesMaxCapacity)
        throw Refuse();
    // The lock makes the creator's first write of the capacity whole before anyone reads it.
    TNamedMutex Lock(TableLockName(Name));
    Lock.Acquire();
    FMemory = std::make_unique<TCommonMemoryStream>(Name.toLocal8Bit(), AppInstancesBlockSize);
    int Cap = Capacity;
    if (FMemory->AlreadyExists())
        Cap = ReadInt(4);
    if (Cap < 0 || Cap > AppInstancesMaxCapacity)
        throw Refuse();
    FSlots.assign(size_t(Cap), 0);
    if (!FMemory->AlreadyExists())
        WriteInt(4, Cap);
}

TAppInstances::~TAppInstances() = default;

int32_t TAppInstances::ReadInt(int64_t Offset)
{
    uchar B[4];
    FMemory->Seek(Offset, soFromBeginning);
    FMemory->ReadBuffer(B, 4);
    return qFromLittleEndian<int32_t>(B);
}

void TAppInstances::WriteInt(int64_t Offset, int32_t Value)
{
    uchar B[4];
    qToLittleEndian<int32_t>(Value, B);
    FMemory->Seek(Offset, soFromBeginning);
    FMemory->WriteBuffer(B, 4);
}

void TAppInstances::ReadTable()
{
    for (size_t I = 0; I < FSlots.size(); ++I)
        FSlots[I] = HWND(ReadInt(8 + 4 * int64_t(I)));
}

void TAppInstances::WriteTable()
{
    std::vector<uchar> B(FSlots.size() * 4);
    for (size_t I = 0; I < FSlots.size(); ++I)
        qToLittleEndian<int32_t>(int32_t(FSlots[I]), B.data() + 4 * I);
    FMemory->Seek(8, soFromBeginning);
    FMemory->WriteBuffer(B.data(), int32_t(B.size()));
}

HWND TAppInstances::GetFirst() { return HWND(ReadInt(0)); }

void TAppInstances::SetFirst(HWND Wnd) { WriteInt(0, int32_t(Wnd)); }

int TAppInstances::LiveCountUnlocked()
{
    ReadTable();
    int N = 0;
    for (HWND& W : FSlots) {
        if (W == 0)
            continue;
        if (WindowExists && WindowExists(W))
            ++N;
        else
            W = 0;
    }
    WriteTable();
    return N;
}

int TAppInstances::LiveCount()
{
    TNamedMutex Lock(TableLockName(FName));
    Lock.Acquire();
    return LiveCountUnlocked();
}

bool TAppInstances::Add(HWND Wnd)
{
    TNamedMutex Lock(TableLockName(FName));
    Lock.Acquire();
    if (LiveCountUnlocked() == Capacity())
        return false;
    auto Free = std::find(FSlots.begin(), FSlots.end(), HWND(0));
    *Free = Wnd;
    SetFirst(Wnd);
    WriteTable();
    return true;
}

void TAppInstances::Remove(HWND Wnd)
{
    if (Wnd == 0)
        return;
    TNamedMutex Lock(TableLockName(FName));
    Lock.Acquire();
    ReadTable();
    for (HWND& W : FSlots)
        if (W == Wnd)
            W = 0;
    if (GetFirst() == Wnd) {
        auto Next = std::find_if(FSlots.begin(), FSlots.end(), [](HWND W) { return W != 0; });
        if (Next != FSlots.end())
            SetFirst(*Next);
    }
    WriteTable();
}

bool TAppInstances::SendMessage(const QString& Text, int TimeoutMs, TSendError* Error, HWND To)
{
    TSendError Ignored;
    TSendError& Err = Error ? *Error : Ignored;
    Err = TSendError::NoWindow;
    const HWND First = To ? To : GetFirst();
    if (First == 0)
        return false;
    QByteArray Data(Text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<uint16_t>(Text.utf16(), Text.size(), Data.data());
    return SendMessageW(First, WM_INSTANCE_PARAMS, 1, 0, nullptr, TimeoutMs, Data, &Err);
}

QString TAppInstances::ReadMessage(const QByteArray& Data)
{
    if (Data.size() % 2 != 0)
        return QString();
    QString Text(Data.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<uint16_t>(Data.constData(), Text.size(), Text.data());
    return Text;
}

QString BuildHandOffText(const QStringList& Args)
{
    QString S;
    for (const QString& A : Args)
        S += QString::number(A.size()) + u':' + A + CRLF;
    return S;
}

QStringList SplitHandOffText(const QString& Text, bool* Whole)
{
    if (Whole)
        *Whole = false;
    QStringList R;
    const qsizetype Size = Text.size();
    qsizetype Pos = 0;
    while (Pos < Size) {
        // At most nine digits: no count beyond that can be in a text of bounded size.
        qsizetype Digits = Pos;
        int64_t Count = 0;
        while (Digits < Size && Digits - Pos < 10 && Text[Digits] >= u'0' && Text[Digits] <= u'9')
            Count = Count * 10 + (Text[Digits++].unicode() - u'0');
        // A length as BuildHandOffText writes it: no leading zeros, so each text reads one way.
        const bool Framed = Digits > Pos && Digits - Pos < 10 && (Text[Pos] != u'0' || Digits - Pos == 1) &&
                            Digits < Size && Text[Digits] == u':' &&
                            Count <= Size - Digits - 3 && Text[Digits + 1 + Count] == u'\r' &&
                            Text[Digits + 2 + Count] == u'\n';
        if (!Framed) {
            qWarning("hand-off text damaged at character %lld; the rest is dropped", static_cast<long long>(Pos));
            break;
        }
        R.append(Text.mid(Digits + 1, Count));
        Pos = Digits + 3 + Count;
    }
    if (Whole)
        *Whole = Pos == Size;
    return R;
}

HWND AnsweringInstance(const QString& BlockName)
{
    const QString Block = TCommonMemoryStream::BlockPath(BlockName.toLocal8Bit());
    struct stat St{};
    if (Block.isEmpty() || ::lstat(QFile::encodeName(Block).constData(), &St) != 0 || !S_ISREG(St.st_mode))
        return 0;
    std::unique_ptr<TAppInstances> Instances;
    try {
        Instances = std::make_unique<TAppInstances>(BlockName, 1);
    } catch (const EFCreateError&) {
        return 0;
    }
    std::vector<HWND> Candidates{Instances->GetFirst()};
    Instances->LiveCount();
    Candidates.insert(Candidates.end(), Instances->Slots().begin(), Instances->Slots().end());
    for (const HWND W : Candidates)
        if (W != 0 && W != ProcessWindowHandle() && WindowAnswers(W))
            return W;
    return 0;
}

namespace {

// This start holds the lock, yet an instance answers on its socket: its lock file was removed
// or replaced while it ran. The arguments go straight to it, and this start ends.
TSecondStart HandToInstanceWithoutLock(TNamedMutex& Mutex, HWND Running, const QStringList& Args,
                                       const QString& BlockName, int TimeoutMs)
{
    qWarning("an instance runs (process %lld) though its lock file was free; handing over to it",
             static_cast<long long>(Running));
    // The running instance takes its lock again.
    Mutex.Release();
    if (Args.isEmpty())
        return TSecondStart::HandedOff;
    TSendError Error = TSendError::None;
    try {
        TAppInstances Instances(BlockName, 1);
        if (Instances.SendMessage(BuildHandOffText(Args), TimeoutMs, &Error, Running))
            return TSecondStart::HandedOff;
    } catch (const EFCreateError& E) {
        qWarning("%s", qPrintable(E.Message()));
    }
    std::fprintf(stderr, "Wendlarix: the arguments were not handed to the running instance: it did not take them\n");
    std::fflush(stderr);
    return TSecondStart::Failed;
}

}  // namespace

TSecondStart SecondStart(TNamedMutex& Mutex, const QStringList& Args, const QString& BlockName, int TimeoutMs)
{
    if (Mutex.TryAcquire()) {
        // The lock alone does not tell: the running instance is found by what it answers on.
        if (const HWND Running = AnsweringInstance(BlockName))
            return HandToInstanceWithoutLock(Mutex, Running, Args, BlockName, TimeoutMs);
        return TSecondStart::Run;
    }
    // Without a lock file nobody can tell whether an instance runs: a window of this start
    // could be a second one on the same data folder.
    if (!Mutex.Error().isEmpty())
        return TSecondStart::NoLock;
    if (Args.isEmpty())
        return TSecondStart::HandedOff;
    // The arguments wait in the spool for the running window, however busy it is; the start
    // ends as soon as they are there.
    const TArgumentSpool Spool(BlockName);
    QString SpoolError;
    const QString Spooled = Spool.Put(Args, &SpoolError);
    if (!Spooled.isEmpty()) {
        // The instance may have ended just before: then this start runs with its arguments,
        // unless that instance took them on its way out.
        if (!Mutex.TryAcquire())
            return TSecondStart::HandedOff;
        if (QFile::remove(Spooled))
            return TSecondStart::Run;
        Mutex.Release();
        return TSecondStart::HandedOff;
    }
    qWarning("the arguments cannot be spooled (%s); handing them over directly", qPrintable(SpoolError));
    std::unique_ptr<TAppInstances> Instances;
    try {
        Instances = std::make_unique<TAppInstances>(BlockName, 1);
    } catch (const EFCreateError& E) {
        qWarning("%s; starting without hand-off", qPrintable(E.Message()));
        return TSecondStart::Run;
    }
    const QString Text = BuildHandOffText(Args);
    const QDeadlineTimer Deadline(TimeoutMs < 0 ? -1 : qint64(TimeoutMs));
    TSendError Error = TSendError::None;
    for (;;) {
        const int Left = Deadline.isForever() ? -1 : int(std::max<qint64>(0, Deadline.remainingTime()));
        if (Instances->SendMessage(Text, Left, &Error))
            return TSecondStart::HandedOff;
        if (Error == TSendError::Foreign) {
            qWarning("the running instance's socket belongs to another user; starting without hand-off");
            return TSecondStart::Run;
        }
        // Nobody to take them yet: the instance holding the mutex is still coming up, or it has
        // just ended, in which case this start runs in its place.
        if (Error != TSendError::NoWindow || Deadline.hasExpired())
            break;
        if (Mutex.TryAcquire())
            return TSecondStart::Run;
        QThread::msleep(RetryPauseMs);
    }
    const char* Why = Error == TSendError::NoWindow   ? "no running instance is registered to take them"
                      : Error == TSendError::TooLarge ? "they are too long"
                      : Error == TSendError::NoSocket ? "they cannot be spooled and the runtime folder's path is too long for a socket"
                                                      : "the running instance did not take them in time";
    std::fprintf(stderr, "Wendlarix: the arguments were not handed to the running instance: %s\n", Why);
    std::fflush(stderr);
    return TSecondStart::Failed;
}

// ---------------------------------------------------------------- TFirstInstance

TFirstInstance::TFirstInstance(const QString& BlockName) : FBlockName(BlockName) {}

TFirstInstance::~TFirstInstance() { Close(); }

bool TFirstInstance::Listening() const { return FServer && FServer->IsListening(); }

void TFirstInstance::Activated(HWND Wnd)
{
    if (!FOpened) {
        FOpened = true;
        FWnd = Wnd;
        // The spool is the user's own, whatever became of the registry. What waits there from
        // before this process was handed to an instance that has ended since.
        FSpool = std::make_unique<TArgumentSpool>(FBlockName);
        FSpool->DropLeftOver(ProcessStartedMs(), "they were handed to an instance that ended without opening them");
        FSpool->Watch([this] { TakeSpooled(); });
        try {
            FInstances = std::make_unique<TAppInstances>(FBlockName, 1);
        } catch (const EFCreateError& E) {
            qWarning("%s; running without hand-offs but the spooled ones", qPrintable(E.Message()));
            TakeSpooled();
            return;
        }
        // Listening before the window is registered: a second start that finds it First can
        // reach it.
        FServer = std::make_unique<TWindowMessageServer>();
        FServer->OnMessage = [this](uint32_t Msg, uint64_t WParam, int64_t, const QByteArray& Data) {
            return Message(Msg, WParam, Data);
        };
        if (!FServer->Listen(FWnd))
            qWarning("no socket for hand-offs; running without them");
        FInstances->Add(FWnd);
    }
    if (FInstances && Wnd == FWnd)
        FInstances->SetFirst(FWnd);
    if (OnParams && !FQueued.empty()) {
        std::vector<QStringList> Queued;
        Queued.swap(FQueued);
        for (const QStringList& Lines : Queued)
            Deliver(Lines);
    }
    TakeSpooled();
}

void TFirstInstance::TakeSpooled()
{
    // Until the window can open them, spooled arguments stay where they are safe.
    if (!FSpool || !OnParams)
        return;
    if (FSpool->TakeSome([this](const QStringList& Args) { Deliver(Args); }))
        QTimer::singleShot(0, FSpool->Context(), [this] { TakeSpooled(); });
}

std::unique_ptr<TFirstInstance> TFirstInstance::Take(const QString& BlockName)
{
    std::unique_ptr<TFirstInstance>& Early = ProcessInstance();
    if (Early && Early->FBlockName == BlockName)
        return std::move(Early);
    return std::make_unique<TFirstInstance>(BlockName);
}

void TFirstInstance::SetProcessInstance(std::unique_ptr<TFirstInstance> Instance)
{
    ProcessInstance() = std::move(Instance);
}

void TFirstInstance::Deliver(const QStringList& Lines)
{
    try {
        OnParams(Lines);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

int64_t TFirstInstance::Message(uint32_t Msg, uint64_t WParam, const QByteArray& Data)
{
    if (Msg != WM_INSTANCE_PARAMS || WParam != 1)
        return 0;
    const QStringList Lines = SplitHandOffText(TAppInstances::ReadMessage(Data));
    if (OnParams)
        Deliver(Lines);
    else
        FQueued.push_back(Lines);
    return 1;
}

void TFirstInstance::Close()
{
    // Arguments handed to this instance are opened here or nowhere.
    if (FSpool)
        FSpool->DropLeftOver(std::numeric_limits<qint64>::max(), "the instance ended before its window took them");
    FSpool.reset();
    if (FServer) {
        FServer->Close();
        FServer.reset();
    }
    if (FInstances) {
        FInstances->Remove(FWnd);
        FInstances.reset();
    }
}
