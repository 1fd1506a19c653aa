// The ini tree load: the bytes are loaded as a file without a byte-order mark (Shift_JIS, or
// whatever their own mark says) and as the body of a UTF-16LE file, each into a tree that merges
// and into one that replaces. A tree that loads is saved, and what it saves must load and save to
// the same bytes again: the format must never write a file that reads back differently.

#include "Common/IniTrees.h"
#include "RUV/RuvClasses.h"
#include "fuzz/FuzzSupport.h"

namespace {

QByteArray Save(TIniTree& Tree)
{
    TMemoryStream M;
    Tree.SaveToStream(&M);
    return M.Bytes();
}

void Load(TIniTree& Tree, const QByteArray& Bytes)
{
    TMemoryStream M(Bytes);
    Tree.LoadFromStream(&M);
}

void LoadAndRoundTrip(const QByteArray& Bytes, bool Merge)
{
    auto Tree = TCustomTree::New<TIniTree>();
    Tree->MergeOnLoad = Merge;
    Load(*Tree, Bytes);
    QByteArray First;
    try {
        First = Save(*Tree);
    } catch (const Exception&) {
        return;  // a key or a name the format cannot hold is refused on save
    }
    auto Again = TCustomTree::New<TIniTree>();
    try {
        Load(*Again, First);
    } catch (const Exception& E) {
        FuzzFault(qPrintable(QStringLiteral("a saved ini tree does not load: ") + E.Message()));
    }
    if (Save(*Again) != First)
        FuzzFault("a saved ini tree reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    const QByteArray UTF16LE = QByteArray("\xFF\xFE", 2) + Bytes;
    for (bool Merge : {true, false}) {
        FuzzRun([&] { LoadAndRoundTrip(Bytes, Merge); });
        FuzzRun([&] { LoadAndRoundTrip(UTF16LE, Merge); });
    }
    return 0;
}
