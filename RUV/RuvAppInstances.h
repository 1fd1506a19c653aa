#pragma once
// The registry of running instances in a named block of shared memory, and the hand-off of
// a second start's arguments to the instance that was activated last.
//
// Block layout (1000 bytes, integers 32-bit little-endian):
//   0                 First: window that receives hand-offs (0 when none)
//   4                 Capacity: number of window slots, written by the creator
//   8                 Slots: 4 x Capacity window handles, 0 = free
//   8 + 4 x Capacity  message length in UTF-16 characters, then the UTF-16LE text

#include "RUV/RuvCommonMemoryStream.h"
#include "platform/InstanceIpc.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

constexpr uint32_t WM_USER = 0x0400;
// A second instance left its command line in the registry (wParam 1, lParam 0).
constexpr uint32_t WM_INSTANCE_PARAMS = WM_USER + 1000;

constexpr int32_t AppInstancesBlockSize = 1000;
constexpr int AppInstancesMaxCapacity = (AppInstancesBlockSize - 12) / 4;  // 247

class TAppInstances : public TObject {
public:
    WLX_CLASSNAME(TAppInstances)
    TAppInstances(const QString& Name, int Capacity);
    ~TAppInstances() override;

    bool AlreadyExists() const { return FMemory->AlreadyExists(); }
    HWND GetFirst();
    void SetFirst(HWND Wnd);
    // False when every slot holds a live window; dead slots are reused.
    bool Add(HWND Wnd);
    void Remove(HWND Wnd);
    int LiveCount();
    // Leaves Text in the block and sends WM_INSTANCE_PARAMS to First, waiting until it has
    // been handled. Raises EAccessViolation (and sends nothing) when Text does not fit.
    // False when there is no First or it cannot be reached.
    bool SendMessage(const QString& Text);
    QString ReadMessage();

    int Capacity() const { return int(FSlots.size()); }
    const std::vector<HWND>& Slots() const { return FSlots; }
    TCommonMemoryStream* Memory() const { return FMemory.get(); }

    // Whether a registered window still exists; the process test by default.
    std::function<bool(HWND)> WindowExists = IsWindow;

private:
    int32_t ReadInt(int64_t Offset);
    void WriteInt(int64_t Offset, int32_t Value);
    void ReadTable();
    void WriteTable();
    int LiveCountUnlocked();
    int64_t MessageOffset() const { return 8 + 4 * int64_t(FSlots.size()); }

    QString FName;
    std::unique_ptr<TCommonMemoryStream> FMemory;
    std::vector<HWND> FSlots;
};

// Each argument followed by CR LF.
QString BuildHandOffText(const QStringList& Args);
// The non-empty lines of a hand-off text.
QStringList SplitHandOffText(const QString& Text);

// Program start. Takes Mutex when no instance runs and returns false: this process is the
// first instance. Otherwise returns true (the caller ends) after handing Args, when there are
// any, to the running instance through the registry BlockName. A hand-off text that does not
// fit the block raises EAccessViolation "共有メモリを逸脱した書き込み" and nothing is sent.
bool SecondStart(TNamedMutex& Mutex, const QStringList& Args,
                 const QString& BlockName = QStringLiteral("hWendlarix.appinst"));
