// The group tree read from outside bytes: the input is tried as a binary tree stream and as
// the XML form (UTF-16LE or UTF-8 text); a refused input must raise, never crash.
#include "Common/GeneralNodes.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    try {
        auto Tree = TCustomTree::New<TGroupNodeTree>();
        TMemoryStream S(Bytes);
        Tree->LoadFromStream(&S);
    } catch (const std::exception&) {
    }
    try {
        auto Tree = TCustomTree::New<TGroupNodeTree>();
        TMemoryStream S(Bytes);
        Tree->LoadFromXMLStream(&S);
    } catch (const std::exception&) {
    }
    return 0;
}
