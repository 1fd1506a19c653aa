// The gzip decoder over arbitrary input: the whole input is the body of a gzip-encoded reply,
// written into the decoder in the pieces a socket might deliver. Errors the decoder raises are
// expected; anything else the sanitizers see is a finding.

#include "net/GzipStream.h"
#include "platform/Classes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Once in one block, once in uneven small pieces: both must behave.
    for (const size_t Piece : {Size, size_t(7)}) {
        TMemoryStream Out;
        try {
            TGzipDecompressStream Decoder(&Out, 256 * 1024);
            size_t Done = 0;
            while (Done < Size) {
                const size_t N = std::max<size_t>(1, std::min(Piece, Size - Done));
                Decoder.Write(Data + Done, int32_t(N));
                Done += N;
            }
            (void)Decoder.Done();
        } catch (const Exception&) {
        }
    }
    return 0;
}
