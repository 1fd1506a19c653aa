// The keyword text of a bookmark file (the keywords of its root's metadata, and the copy the
// keyword editor works on): the bytes are read as the UTF-16LE text form and, decoded as UTF-8,
// as the text a bookmark file's attribute hands over. Every keyword is found by its id, a new id
// is none of theirs, and what is written reads back as the same text.

#include "bookmarks/KeywordTrees.h"
#include "fuzz/FuzzSupport.h"

#include <set>

namespace {

void Check(TKeywordTree& Tree)
{
    std::set<int32_t> Ids;
    TCustomNodeArray Nodes;
    Tree.Root()->CollectSubtree(Nodes, false);
    for (TCustomNode* N : Nodes) {
        const auto* K = static_cast<TKeywordNode*>(N);
        Ids.insert(K->Id);
        TKeywordNode* Found = nullptr;
        if (K->Id < 0 || !Tree.FindById(K->Id, Found))
            FuzzFault("a keyword is not found by its id");
        if (!IsValidKeywordName(K->Keyword()))
            FuzzFault("a keyword the text form cannot hold was read");
    }
    const QString Text = Tree.GetAsText();
    TMemoryStream M;
    Tree.SaveToStream(&M);
    M.Seek(0, soFromBeginning);
    auto Again = TCustomTree::New<TKeywordTree>();
    Again->LoadFromStream(&M);
    if (Again->GetAsText() != Text)
        FuzzFault("a saved keyword text reads back differently");
    const int32_t Next = Again->NewKeywordId();
    if (Ids.count(Next))
        FuzzFault("a new keyword id is already used");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        auto Tree = TCustomTree::New<TKeywordTree>();
        TMemoryStream M(Bytes);
        Tree->LoadFromStream(&M);
        Check(*Tree);
    });
    FuzzRun([&] {
        auto Tree = TCustomTree::New<TKeywordTree>();
        Tree->LoadFromText(QString::fromUtf8(Bytes));
        Check(*Tree);
    });
    return 0;
}
