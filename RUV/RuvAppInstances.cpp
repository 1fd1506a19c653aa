#include "RUV/RuvAppInstances.h"
#include "RUV/RuvClasses.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>

namespace {
QString TableLockName(const QString& Name) { return Name + QStringLiteral(".table"); }
QString MessageLockName(const QString& Name) { return Name + QStringLiteral(".message"); }
}  // namespace

TAppInstances::TAppInstances(const QString& Name, int Capacity) : FName(Name)
{
    auto Refuse = [&Name] {
        return EFCreateError(QStringLiteral("共有メモリ[") + Name + QStringLiteral("]を開けません"));
    };
    // A table that does not fit the block is refused before a block is made for it.
    if (Capacity < 0 || Capacity > AppInstancesMaxCapacity)
        throw Refuse();
    // The lock makes the creator's first write of the capacity whole before anyone reads it.
    TFileLockGuard Lock(TableLockName(Name));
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
    TFileLockGuard Lock(TableLockName(FName));
    return LiveCountUnlocked();
}

bool TAppInstances::Add(HWND Wnd)
{
    TFileLockGuard Lock(TableLockName(FName));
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
    TFileLockGuard Lock(TableLockName(FName));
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

bool TAppInstances::SendMessage(const QString& Text)
{
    // One hand-off at a time: the text stays put until the receiver has read it.
    TFileLockGuard Lock(MessageLockName(FName));
    // Length and text go into the block in one write, so a text that does not fit leaves the
    // block untouched.
    TMemoryStream Field;
    StreamWriteWideString(&Field, Text);
    FMemory->Seek(MessageOffset(), soFromBeginning);
    FMemory->WriteBuffer(Field.Memory(), int32_t(Field.Size()));
    const HWND First = GetFirst();
    if (First == 0)
        return false;
    return SendMessageW(First, WM_INSTANCE_PARAMS, 1, 0);
}

QString TAppInstances::ReadMessage()
{
    FMemory->Seek(MessageOffset(), soFromBeginning);
    try {
        return StreamReadWideString(FMemory.get());
    } catch (const EStreamError&) {
        return QString();  // a length that passes the end of the block
    }
}

QString BuildHandOffText(const QStringList& Args)
{
    QString S;
    for (const QString& A : Args)
        S += A + CRLF;
    return S;
}

QStringList SplitHandOffText(const QString& Text)
{
    static const QRegularExpression LineBreak(QStringLiteral("\r\n|\n|\r"));
    return Text.split(LineBreak, Qt::SkipEmptyParts);
}

bool SecondStart(TNamedMutex& Mutex, const QStringList& Args, const QString& BlockName)
{
    if (Mutex.TryAcquire())
        return false;
    if (Args.isEmpty())
        return true;
    TAppInstances Instances(BlockName, 1);
    // A block this start created itself has nobody to receive the text.
    if (Instances.AlreadyExists())
        Instances.SendMessage(BuildHandOffText(Args));
    return true;
}
