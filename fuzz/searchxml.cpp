// SearchEngine.xml and SearchText.xml: the input is loaded as the engine tree and as the
// search-text history (whose engines are looked up in the engine tree read from the same
// input). Each loads or is refused with the library's exception; what loaded must save and load
// again with as many nodes.

#include "bookmarks/SearchTexts.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class T>
void RoundTrip(T* Tree, T* Again)
{
    TMemoryStream Output;
    Tree->SaveToXMLStream(&Output);
    Output.SetPosition(0);
    Again->LoadFromXMLStream(&Output);
    if (Again->Count() != Tree->Count())
        FuzzFault("a saved tree does not load again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    auto Engines = TCustomTree::New<TSearchEngineTree>();
    FuzzRun([&] {
        TMemoryStream Input(Bytes);
        Engines->LoadFromXMLStream(&Input);
        auto Again = TCustomTree::New<TSearchEngineTree>();
        RoundTrip(Engines.get(), Again.get());
    });
    FuzzRun([&] {
        auto Texts = TCustomTree::New<TSearchTextTree>();
        Texts->EngineTree = Engines.get();
        TMemoryStream Input(Bytes);
        Texts->LoadFromXMLStream(&Input);
        auto Again = TCustomTree::New<TSearchTextTree>();
        Again->EngineTree = Engines.get();
        RoundTrip(Texts.get(), Again.get());
    });
    return 0;
}
