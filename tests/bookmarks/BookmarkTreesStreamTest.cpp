/*
 * Pins down the binary form of the bookmark tree, for one node's payload and for whole trees. The
 * tests build a tree, pass it through Save and Load, which work on memory streams, and compare
 * bytes or nodes; some patch the saved bytes in between. Fields the format does not hold come back
 * with their defaults, aliases find their bookmark again by id, and damaged input has to throw
 * before the target tree changes.
 */
#include "bookmarks/BookmarkTrees.h"

#include "RUV/RuvClasses.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TBookmarkMenuTree> NewTree()
{
    return TCustomTree::New<TBookmarkMenuTree>();
}

QByteArray Save(TBookmarkMenuTree* T)
{
    TMemoryStream S;
    T->SaveToStream(&S);
    return S.Bytes();
}

// An exception from LoadFromStream passes through to the caller, and the half-used tree is freed
// on the way.
std::unique_ptr<TBookmarkMenuTree> Load(const QByteArray& Bytes)
{
    auto T = NewTree();
    TMemoryStream S(Bytes);
    T->LoadFromStream(&S);
    return T;
}

// An .ico of exactly Size bytes: one entry whose data fills the rest.
QByteArray IconOf(int Size)
{
    QByteArray B(Size, '\x5A');
    const QByteArray Head = QByteArray::fromHex("00000100010010100000010020000000000016000000");
    B.replace(0, Head.size(), Head);
    // The first 22 bytes are the header and its one entry, so Size must be at least 22. The length
    // of the rest goes into bytes 14 to 17, lowest byte first: for 1150 it is 1128, or 0x468,
    // stored as 68 04 00 00.
    const uint32_t Data = uint32_t(Size - 22);
    for (int I = 0; I < 4; ++I)
        B[14 + I] = char((Data >> (8 * I)) & 0xFF);
    return B;
}

// Four bytes, lowest first, whatever the byte order of the machine: -7 gives F9 FF FF FF.
QByteArray Int32(int32_t V)
{
    QByteArray B(4, 0);
    for (int I = 0; I < 4; ++I)
        B[I] = char((uint32_t(V) >> (8 * I)) & 0xFF);
    return B;
}

}  // namespace

TEST(BookmarkStreamPayload, ItemIsByteExactWithBackPatchedIconLength)
{
    auto T = NewTree();
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
    I->SetCaption(QStringLiteral("日本"));
    I->Added = 1.5;
    I->Desc = QStringLiteral("d");
    // A new item starts with an id of -1, so the id is set to get a known value into the bytes.
    I->Id = 0;
    I->Href = QStringLiteral("http://a/");
    I->NavigateLock = true;
    const QByteArray Icon = IconOf(1150);
    I->GetIcon()->LoadFromBytes(Icon);
    TMemoryStream S;
    I->SaveToStream(&S);
    QByteArray Want;
    for (int K : {8, 0, 8, 0})
        Want += Int32(K);
    // The caption's length counts UTF-16 units, 2 for these four bytes, while the lengths of the
    // description and the address below count bytes.
    Want += Int32(2) + QByteArray::fromHex("e5652c67");  // 日本 in UTF-16LE
    Want += QByteArray::fromHex("000000000000f83f");      // 1.5
    Want += Int32(int32_t(0x80000005)) + Int32(1) + "d";
    Want += Int32(0) + QByteArray(16, 0) + Int32(9) + "http://a/";
    Want += Int32(1150) + Icon + QByteArray(1, 1);
    EXPECT_EQ(S.Bytes(), Want);

    S.SetPosition(0);
    auto U = NewTree();
    auto* J = static_cast<TBookmarkItemNode*>(U->AddNode(nullptr, amAddChildLast, ntItem));
    J->LoadFromStream(&S);
    EXPECT_EQ(J->GetIcon()->Bytes(), Icon);
    EXPECT_TRUE(J->NavigateLock);
    // The load must stop exactly at the end of the payload; in a whole file the next node would
    // otherwise be read from the wrong place.
    EXPECT_EQ(S.Position(), S.Size());
}

TEST(BookmarkStreamFile, RoundTripKeepsWhatTheFormatHoldsOnly)
{
    auto T = NewTree();
    auto* F = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
    F->Expanded = false;
    // UseOptions, Securities, the visit count, the special folder and the keyword are set only to
    // show that they do not come back.
    F->UseOptions = true;
    F->Securities = SecurityBit(bsScript);
    F->Desc = QStringLiteral("€ and 日本 and ☃");
    F->SetCaption(QStringLiteral("☃ caption"));
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(F, amAddChildLast, ntItem));
    I->Href = QStringLiteral("http://x.example/");
    I->VisitCount = 4;
    T->AddNode(nullptr, amAddChildLast, ntSeparator);
    T->GetRootNode()->SetSpecialFolder(0, F);
    T->GetRootNode()->KeywordTree()->AddKeyword(nullptr);

    const QByteArray Bytes = Save(T.get());
    auto U = Load(Bytes);
    ASSERT_EQ(U->Count(), 3);
    auto* F2 = static_cast<TBookmarkFolderNode*>(U->GetNode(0));
    EXPECT_FALSE(F2->Expanded);
    EXPECT_FALSE(F2->UseOptions);
    EXPECT_EQ(F2->Securities, 0);
    EXPECT_EQ(F2->GetCaption(), QStringLiteral("☃ caption"));
    EXPECT_NE(F2->Desc, F->Desc);  // ANSI: what code page 932 lacks is replaced
    EXPECT_TRUE(F2->Desc.contains(QStringLiteral("日本")));
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(U->GetNode(1))->VisitCount, 0);
    EXPECT_EQ(U->GetRootNode()->GetSpecialFolder(0), U->GetRootNode());
    EXPECT_EQ(U->GetRootNode()->KeywordTree()->Count(), 0);
    // The first save loses what the format lacks, so the comparison starts with the loaded tree:
    // from there on, saving and loading changes nothing more.
    EXPECT_EQ(Save(U.get()), Save(Load(Save(U.get())).get()));
}

TEST(BookmarkStreamFile, AnyNonZeroExpandedReadsTrue)
{
    auto T = NewTree();
    auto* F = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
    F->Expanded = true;
    QByteArray Bytes = Save(T.get());
    // The file ends with the Expanded value of its last node, here the only folder, so the last
    // four bytes can be swapped for another number.
    ASSERT_EQ(Bytes.right(4), Int32(1));
    Bytes.replace(Bytes.size() - 4, 4, Int32(-7));
    EXPECT_TRUE(static_cast<TBookmarkFolderNode*>(Load(Bytes)->GetNode(0))->Expanded);
}

TEST(BookmarkStreamAliases, TwoAliasesOfOneBookmarkStayBoundTwice)
{
    auto T = NewTree();
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
    auto* Other = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
    Other->Id = 5;  // unreferenced: must not capture the aliases
    // Both bookmarks now carry id 5. The aliases are bound to the node I, so the save has to tell
    // the two apart by the binding and not by the number.
    I->Id = 5;
    auto* A1 = static_cast<TBookmarkAliasNode*>(T->AddNode(nullptr, amAddChildLast, ntAlias));
    auto* A2 = static_cast<TBookmarkAliasNode*>(T->AddNode(nullptr, amAddChildLast, ntAlias));
    A1->Bind(I);
    A2->Bind(I);
    auto U = Load(Save(T.get()));
    // The second pass starts from ids that the first save and load settled, which would show a
    // binding that holds only once.
    auto V = Load(Save(U.get()));
    for (TBookmarkMenuTree* W : {U.get(), V.get()}) {
        ASSERT_EQ(W->Count(), 4);
        auto* J = static_cast<TBookmarkItemNode*>(W->GetNode(0));
        EXPECT_GT(J->Id, 0);
        // The bookmark no alias refers to ends up with id 0, so it can no longer be confused with
        // the target.
        EXPECT_EQ(static_cast<TBookmarkItemNode*>(W->GetNode(1))->Id, 0);
        for (int K : {2, 3}) {
            auto* A = static_cast<TBookmarkAliasNode*>(W->GetNode(K));
            EXPECT_EQ(A->Target(), J);
            EXPECT_EQ(A->TargetId, J->Id);
        }
        EXPECT_EQ(FindAliases(W, J->Id).size(), 2u);
    }
}

TEST(BookmarkStreamAliases, AliasWithoutBookmarkIsRemoved)
{
    auto T = NewTree();
    auto* A = static_cast<TBookmarkAliasNode*>(T->AddNode(nullptr, amAddChildLast, ntAlias));
    // No bookmark has this id, so the loader has nothing to bind the alias to and drops the node.
    A->TargetId = 42;
    EXPECT_EQ(Load(Save(T.get()))->Count(), 0);
}

TEST(BookmarkStreamHostile, RefusedWithoutTouchingTheTree)
{
    auto T = NewTree();
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
    I->GetIcon()->LoadFromBytes(IconOf(100));
    I->Href = QStringLiteral("http://h/");
    const QByteArray Good = Save(T.get());
    // The icon is found by its length of 100 followed by its first four bytes; IconAt points at
    // the length, and the icon itself starts 4 bytes later.
    const qsizetype IconAt = Good.indexOf(QByteArray(Int32(100) + IconOf(100).left(4)));
    ASSERT_GT(IconAt, 0);

    QByteArray HugeIcon = Good;
    HugeIcon.replace(IconAt, 4, Int32(0x7FFFFFF0));
    QByteArray BadIcon = Good;
    BadIcon[IconAt + 4 + 2] = 9;  // not an icon type
    QByteArray OtherClass = Good;
    // The class name stands behind its 4-byte length. The replacement has the same 17 characters,
    // so only the name is wrong and the rest of the file keeps its place.
    OtherClass.replace(4, 17, "TBookmarkMenuTreX");
    QByteArray HugeDesc = Good;
    HugeDesc.replace(Good.indexOf(QByteArray(Int32(9) + "http://h/")), 4, Int32(0x7FFFFFFF));
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    const Case Cases[] = {
        {"empty", QByteArray()},
        {"huge class name", Int32(1000)},
        {"other class", OtherClass},
        {"huge icon length", HugeIcon},
        {"bad icon", BadIcon},
        {"huge string length", HugeDesc},
        {"truncated", Good.left(Good.size() - 1)},
        {"cut in the icon", Good.left(IconAt + 40)},
    };
    for (const Case& C : Cases) {
        auto U = NewTree();
        // This folder is the old content: a count of 1 after the exception shows that it was
        // neither cleared nor added to.
        U->AddNode(nullptr, amAddChildLast, ntFolder);
        TMemoryStream S(C.Bytes);
        EXPECT_THROW(U->LoadFromStream(&S), Exception) << C.Name;
        EXPECT_EQ(U->Count(), 1) << C.Name;
    }
    // The loop above already demands the exception for these bytes; here only its message,
    // "unknown format", is checked.
    try {
        Load(OtherClass);
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("未知のフォーマット")));
    }
}
