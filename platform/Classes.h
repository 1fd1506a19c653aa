#pragma once
// Streams of the class library: the abstract TStream with the buffer helpers that raise on a
// short transfer, a memory stream and a file stream over a POSIX descriptor.

#include "platform/SysUtils.h"
#include <vector>

WLX_EXCEPTION(EStreamError, Exception);
WLX_EXCEPTION(EFilerError, EStreamError);
WLX_EXCEPTION(EReadError, EFilerError);
WLX_EXCEPTION(EWriteError, EFilerError);
WLX_EXCEPTION(EFCreateError, EStreamError);
WLX_EXCEPTION(EFOpenError, EStreamError);

// Seek origins.
enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
public:
    WLX_CLASSNAME(TStream)
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, int Origin) = 0;
    virtual void SetSize(int64_t NewSize);
    virtual int64_t Size();

    int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soFromBeginning); }

    // Raise EReadError / EWriteError when fewer than Count bytes move.
    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);
    // Copies Count bytes from Source (0: all of Source from its start); returns the count.
    int64_t CopyFrom(TStream* Source, int64_t Count);
};

class TMemoryStream : public TStream {
public:
    WLX_CLASSNAME(TMemoryStream)
    TMemoryStream() = default;
    explicit TMemoryStream(const QByteArray& Data);

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    void SetSize(int64_t NewSize) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }

    void Clear();
    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    QByteArray Bytes() const { return QByteArray(reinterpret_cast<const char*>(FData.data()), qsizetype(FData.size())); }
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// File open modes (fmCreate creates or truncates).
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareDenyWrite = 0x0020,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
    WLX_CLASSNAME(TFileStream)
    // Raises EFOpenError or EFCreateError naming the file when it cannot be opened.
    TFileStream(const QString& FileName, uint16_t Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    void SetSize(int64_t NewSize) override;
    const QString& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    QString FFileName;
    int FHandle = -1;
};
