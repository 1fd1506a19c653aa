#pragma once
// Incremental decoder of one gzip member. It is a write-only stream placed in front of another
// stream: every block written into it is decoded at once and the decoded bytes go on into the
// destination in portions of at most 4096 bytes, so the whole body is never held in memory.
// Only the first member of a multi-member file is decoded; bytes after its trailer are ignored.

#include "platform/Classes.h"

#include <memory>

WLX_EXCEPTION(EGzipError, Exception);
WLX_EXCEPTION(EGzipInvalidFileError, EGzipError);
WLX_EXCEPTION(EGzipUnknownMethodError, EGzipError);
WLX_EXCEPTION(EGzipCorruptDataError, EGzipError);
// Raised for deflate data the inflater cannot decode.
WLX_EXCEPTION(EZDecompressionError, EGzipError);

class TGzipDecompressStream : public TStream {
public:
    WLX_CLASSNAME(TGzipDecompressStream)
    // Destination is not owned and may be null: then the decoded bytes are only counted and
    // verified against the trailer. MaxOutput (< 0: no limit) bounds the decoded size; more
    // raises EGzipCorruptDataError, so a small compressed body cannot expand without end.
    explicit TGzipDecompressStream(TStream* Destination, int64_t MaxOutput = -1);
    ~TGzipDecompressStream() override;
    TGzipDecompressStream(const TGzipDecompressStream&) = delete;
    TGzipDecompressStream& operator=(const TGzipDecompressStream&) = delete;

    // Returns the number of input bytes consumed by this call (bytes kept pending are counted
    // by the call that consumes them), so it may be less than Count.
    int32_t Write(const void* Buffer, int32_t Count) override;
    int32_t Read(void* Buffer, int32_t Count) override { return 0; }
    // Only a request that does not move succeeds.
    int64_t Seek(int64_t Offset, int Origin) override;

    // Longest file name and comment kept from the header; longer ones are cut.
    static constexpr int MaxHeaderText = 64 * 1024;

    int State() const { return FState; }
    bool Done() const { return FState == 7; }
    uint8_t Flags() const { return FFlags; }
    bool TextFlag() const { return FTextFlag; }
    TDateTime ModifiedTime() const { return FModifiedTime; }
    uint8_t ExtraFlags() const { return FExtraFlags; }
    uint8_t OperatingSystem() const { return FOS; }
    const QByteArray& Extra() const { return FExtra; }
    const QByteArray& FileName() const { return FFileName; }
    const QByteArray& Comment() const { return FComment; }
    uint32_t CRC() const { return FCRC; }
    int64_t TotalOut() const { return FTotalOut; }

private:
    bool StepHeader();
    bool StepExtra();
    bool StepText(uint8_t Flag, QByteArray& Text);
    bool StepHeaderCRC();
    bool StepData();
    bool StepTrailer();
    void Consume(int N);
    void Emit(const uint8_t* Data, int N);

    struct TInflater;
    TStream* FDest;
    int64_t FMaxOutput;
    int FState = 0;
    QByteArray FPending;
    int64_t FPosition = 0;
    int64_t FConsumed = 0;  // running count of consumed input bytes
    uint8_t FFlags = 0;
    bool FTextFlag = false;
    TDateTime FModifiedTime = 0;
    uint8_t FExtraFlags = 0;
    uint8_t FOS = 0;
    QByteArray FExtra;
    QByteArray FFileName;
    QByteArray FComment;
    std::unique_ptr<TInflater> FInflater;
    uint32_t FCRC = 0;
    int64_t FTotalOut = 0;
};
