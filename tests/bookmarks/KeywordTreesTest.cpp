#include "bookmarks/KeywordTrees.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TKeywordTree> FromText(const QString& Text)
{
    auto Tree = TCustomTree::New<TKeywordTree>();
    Tree->LoadFromText(Text);
    return Tree;
}

}  // namespace

TEST(KeywordTreeText, LoadsTheThreeLineExample)
{
    auto T = FromText(QStringLiteral("News:3\r\n\tSport:7\r\nno colon here\r\n"));
    ASSERT_EQ(T->Count(), 2);
    auto* News = static_cast<TKeywordNode*>(T->GetNode(0));
    EXPECT_EQ(News->Keyword(), QStringLiteral("News"));
    EXPECT_EQ(News->Id, 3);
    ASSERT_EQ(News->ChildCount(), 1);
    EXPECT_EQ(News->KeywordChild(0)->Id, 7);
    EXPECT_EQ(T->NewKeywordId(), 0);
    EXPECT_EQ(T->GetKeywordsText({7, 99, 3}), QStringLiteral("Sport, News"));
}

TEST(KeywordTreeText, TableOfLineForms)
{
    struct Case {
        QString Text;
        QString Expected;  // the text form after loading
    };
    const Case Cases[] = {
        // too deep: hangs under the nearest shallower keyword
        {QStringLiteral("a:1\r\n\t\t\tb:2\r\n"), QStringLiteral("a:1\r\n\tb:2\r\n")},
        // a non-numeric id takes the smallest free one
        {QStringLiteral("a:x\r\nb:0\r\n"), QStringLiteral("a:1\r\nb:0\r\n")},
        // blanks around name and id are trimmed; children sort without regard to case
        {QStringLiteral("  zeta : 4 \r\nAlpha:5\r\n"), QStringLiteral("Alpha:5\r\nzeta:4\r\n")},
        // an indented first line has no parent and goes to the top
        {QStringLiteral("\tlone:2\r\n"), QStringLiteral("lone:2\r\n")},
        // a second colon belongs to the id text, which is then not a number
        {QStringLiteral("a:b:3\r\n"), QStringLiteral("a:0\r\n")},
        // a TAB inside the name cannot be stored: the line is skipped
        {QStringLiteral("a\tb:1\r\nc:2\r\n"), QStringLiteral("c:2\r\n")},
        // an id too large for the used-id set takes a fresh one
        {QStringLiteral("a:2147483647\r\n"), QStringLiteral("a:0\r\n")},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FromText(C.Text)->GetAsText(), C.Expected) << C.Text.toStdString();
}

TEST(KeywordTreeText, NestedKeywordsRoundTrip)
{
    const QString Text = QStringLiteral("仕事:2\r\n\t会議:5\r\n\t\t議事録:9\r\n趣味:1\r\n");
    auto T = FromText(Text);
    EXPECT_EQ(T->GetAsText(), Text);
    EXPECT_EQ(FromText(T->GetAsText())->GetAsText(), Text);
}

TEST(KeywordTreeIds, NewIdsAreSmallestFreeAndDeletionFreesThem)
{
    auto T = TCustomTree::New<TKeywordTree>();
    TKeywordNode* A = T->AddKeyword(nullptr);
    TKeywordNode* B = T->AddKeyword(A);
    T->AddKeyword(nullptr);
    EXPECT_EQ(A->Id, 0);
    EXPECT_EQ(B->Id, 1);
    EXPECT_EQ(B->Keyword(), QStringLiteral("kw1"));
    T->DeleteNode(A);
    EXPECT_EQ(T->NewKeywordId(), 0);
    EXPECT_EQ(T->NewKeywordId(), 1);
    EXPECT_EQ(T->NewKeywordId(), 3);
    TKeywordNode* Found = nullptr;
    EXPECT_FALSE(T->FindById(0, Found));
    EXPECT_EQ(Found, nullptr);
}

TEST(KeywordTreeNames, RefusesNamesTheTextFormCannotHold)
{
    auto T = TCustomTree::New<TKeywordTree>();
    TKeywordNode* K = T->AddKeyword(nullptr);
    for (const QString& Bad : {QStringLiteral("a:b"), QStringLiteral("a\tb"), QStringLiteral("a\rb"), QStringLiteral("a\nb")})
        EXPECT_THROW(K->SetKeyword(Bad), EKeywordNode) << Bad.toStdString();
    EXPECT_EQ(K->Keyword(), QStringLiteral("kw0"));
    K->SetKeyword(QStringLiteral("<&\"'>"));
    EXPECT_EQ(T->FindChild(nullptr, QStringLiteral("<&\"'>")), K);
    EXPECT_EQ(T->FindChild(nullptr, QStringLiteral("KW0")), nullptr);
}

TEST(KeywordTreeNames, BinaryStreamIsRefused)
{
    auto T = TCustomTree::New<TKeywordTree>();
    TKeywordNode* K = T->AddKeyword(nullptr);
    TMemoryStream S;
    try {
        K->SaveToStream(&S);
        FAIL();
    } catch (const EKeywordNode& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("このメソッドは利用できません")));
    }
}
