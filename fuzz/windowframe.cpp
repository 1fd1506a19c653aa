// The frames of the window messages that a second start sends over the instance socket: the
// input is the byte stream, cut into pieces whose sizes come from its first bytes. A frame read
// whole must be what its bytes encode, and the reader never takes a byte past it.
#include "platform/InstanceIpc.h"

#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    // The first byte chooses how the stream arrives: in pieces of 1 to 256 bytes.
    const qint64 Piece = qint64(Data[0]) + 1;
    const QByteArray Stream = FuzzBytes(Data + 1, Size - 1);
    qint64 Pos = 0;
    size_t Steps = 0;
    while (Pos < Stream.size()) {
        TWindowFrameReader R;
        const qint64 Start = Pos;
        while (R.State() == TWindowFrameReader::TState::More && Pos < Stream.size()) {
            FuzzStep(Steps, Size);
            const qint64 N = std::min({Piece, R.Wanted(), Stream.size() - Pos});
            R.Feed(Stream.mid(Pos, N));
            Pos += N;
        }
        if (R.State() == TWindowFrameReader::TState::Refused) {
            if (Pos - Start != WindowMessageHeadSize)
                FuzzFault("a frame was refused anywhere but at its head");
            break;
        }
        if (R.State() == TWindowFrameReader::TState::More)
            break;  // the stream ended inside a frame
        if (EncodeWindowMessage(R.Message()) != Stream.mid(Start, Pos - Start))
            FuzzFault("a frame read does not encode to the bytes it came from");
        if (uint64_t(R.Message().Data.size()) > MaxWindowMessageData)
            FuzzFault("a frame holds more data than a window takes");
    }
    return 0;
}
