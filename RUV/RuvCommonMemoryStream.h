#pragma once
// A stream over a named block of shared memory of fixed size, private to the user session: a
// file <runtime folder>/<Name> (mode 0600, see UserRuntimeDir) mapped by every process that
// opens the name, so the block belongs to the session whose lock and sockets sit beside it. A
// new block is zero-filled.

#include "platform/Classes.h"
#include <QByteArray>
#include <QString>

class TCommonMemoryStream : public TStream {
public:
    WLX_CLASSNAME(TCommonMemoryStream)
    // Raises EFCreateError "共有メモリ[Name]を開けません" when the block cannot be had.
    TCommonMemoryStream(const QByteArray& Name, int32_t Size);
    ~TCommonMemoryStream() override;
    TCommonMemoryStream(const TCommonMemoryStream&) = delete;
    TCommonMemoryStream& operator=(const TCommonMemoryStream&) = delete;

    bool AlreadyExists() const { return FAlreadyExists; }
    int Mapping() const { return FMapping; }
    void* View() const { return FView; }

    void SetSize(int64_t NewSize) override;  // the size is fixed: does nothing
    int32_t Read(void* Buffer, int32_t Count) override;
    // Raises EAccessViolation "共有メモリを逸脱した書き込み" and writes nothing when the bytes
    // would pass the end of the block.
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    int64_t Size() override { return FSize; }

    // The file of the block for Name; empty when the session has no runtime folder.
    static QString BlockPath(const QByteArray& Name);

protected:
    // Called after a read (Kind 0) or a write (Kind 1); a hook for subclasses.
    virtual void Accessed(int Kind);

private:
    bool FAlreadyExists = false;
    int FMapping = -1;
    void* FView = nullptr;
    int64_t FPosition = 0;
    int32_t FSize = 0;
};
