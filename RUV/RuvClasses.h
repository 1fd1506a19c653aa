#pragma once
// Binary field encodings on a stream and the buffered stream that sits between the program's
// formats and their files.
//
// Fields are little-endian without alignment or padding: a byte (or Boolean) is one byte, an
// Integer four, a Double eight. An ANSI string is its byte length as an Integer followed by the
// bytes; a wide string is its character count followed by UTF-16LE units. An empty string is
// the Integer 0 and nothing else.

#include "platform/Classes.h"

#include <functional>
#include <vector>

WLX_EXCEPTION(EBufStreamError, Exception);

// Field readers use ReadBuffer and writers WriteBuffer, so a short transfer raises EReadError or
// EWriteError. A string length that is negative or larger than what the stream still holds
// raises EReadError before anything is allocated.
uint8_t StreamReadByte(TStream* Stream);
void StreamWriteByte(TStream* Stream, uint8_t Value);
int32_t StreamReadInteger(TStream* Stream);
void StreamWriteInteger(TStream* Stream, int32_t Value);
double StreamReadDouble(TStream* Stream);
void StreamWriteDouble(TStream* Stream, double Value);
QByteArray StreamReadString(TStream* Stream);
void StreamWriteString(TStream* Stream, const QByteArray& S);
QString StreamReadWideString(TStream* Stream);
void StreamWriteWideString(TStream* Stream, const QString& S);

// A stream that buffers reads and writes to another stream, which it does not own.
//
// While reading, the buffer holds the bytes that end at the wrapped stream's position, and the
// logical position lies inside them at BufPos; a seek inside that window moves only BufPos and
// makes no call on the wrapped stream. While writing, BufPos bytes wait in the buffer. Going
// from one mode to the other (or seeking outside the window) first gives unread bytes back to
// the wrapped stream or flushes the waiting ones.
class TBufferedStream : public TStream {
public:
    WLX_CLASSNAME(TBufferedStream)
    using TReadEvent = std::function<void(TObject* Sender, int32_t Count)>;
    enum : uint8_t { bmIdle = 0, bmRead = 1, bmWrite = 2 };

    // BufferSize <= 0 raises EBufStreamError. Stream may be null.
    TBufferedStream(TStream* Stream, int32_t BufferSize);
    // Flushes waiting bytes; the wrapped stream is left open.
    ~TBufferedStream() override;
    TBufferedStream(const TBufferedStream&) = delete;
    TBufferedStream& operator=(const TBufferedStream&) = delete;

    // Flushes, attaches Stream and remembers its size; a BufferSize of 0 keeps the current size.
    virtual void SetStream(TStream* Stream, int32_t BufferSize);

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    void SetSize(int64_t NewSize) override;
    // The wrapped stream's size, or the logical position when the waiting bytes reach beyond it.
    int64_t Size() override;

    // The buffer is used up and the wrapped stream stands at the size it had when attached.
    bool Eof();

    TStream* Stream() const { return FStream; }
    int64_t StreamSize() const { return FStreamSize; }
    int32_t BufferSize() const { return FBufferSize; }
    uint8_t Mode() const { return FMode; }

    // Called at the start of every Read with the requested count.
    TReadEvent OnRead;

protected:
    // Ends the current mode: unread bytes go back to the wrapped stream, waiting bytes are
    // written; the stream is then idle.
    void Sync();

    // One byte from the read window when it is there and no OnRead hook is set: the byte goes
    // to B and true is returned; otherwise nothing moves and false is returned.
    bool TakeBufferedByte(uint8_t& B)
    {
        if (FMode == bmRead && FBufPos < FBufCount && !OnRead) {
            B = FBuffer[size_t(FBufPos++)];
            return true;
        }
        return false;
    }

    std::vector<uint8_t> FBuffer;
    int32_t FBufferSize = 0;
    int32_t FBufPos = 0;
    int32_t FBufCount = 0;
    uint8_t FMode = bmIdle;
    TStream* FStream = nullptr;
    int64_t FStreamSize = 0;
    // The wrapped stream's position, kept while reading or writing so that the window and the
    // logical position are known without asking the wrapped stream.
    int64_t FStreamPos = 0;

private:
    void Fill();
    int32_t Flush();
    int64_t WrappedPosition();
};

enum class TByteOrder : uint8_t { LittleEndian, BigEndian };

// A buffered stream with a byte-order flag, little-endian from the start; the text stream
// derives from it.
class TByteOrderStream : public TBufferedStream {
public:
    WLX_CLASSNAME(TByteOrderStream)
    TByteOrderStream(TStream* Stream, int32_t BufferSize) : TBufferedStream(Stream, BufferSize) {}
    TByteOrder ByteOrder = TByteOrder::LittleEndian;
};

// The stream over a named block of shared memory belongs to this unit too.
#include "RUV/RuvCommonMemoryStream.h"
