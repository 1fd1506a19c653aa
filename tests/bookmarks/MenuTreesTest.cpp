#include "bookmarks/MenuTrees.h"

#include <gtest/gtest.h>

TEST(BaseMenuNode, StreamKeepsImagesAndWideCaption)
{
    auto T = TCustomTree::New<TBaseMenuTree>();
    TBaseMenuNode* N = T->AddMenuChild(nullptr);
    for (int K = 0; K < 4; ++K)
        N->SetImageIndex(K, 10 + K);
    N->SetCaption(QStringLiteral("メニュー😀"));
    TMemoryStream S;
    T->SaveToStream(&S);
    S.SetPosition(0);
    auto U = TCustomTree::New<TBaseMenuTree>();
    U->LoadFromStream(&S);
    ASSERT_EQ(U->Count(), 1);
    for (int K = 0; K < 4; ++K)
        EXPECT_EQ(U->GetMenuNode(0)->GetImageIndex(K), 10 + K);
    EXPECT_EQ(U->GetMenuNode(0)->GetCaption(), QStringLiteral("メニュー😀"));
    EXPECT_EQ(N->GetClassID(), 0);
}

TEST(BaseMenuNode, AssignFromRootCopiesNothing)
{
    auto T = TCustomTree::New<TBaseMenuTree>();
    TBaseMenuNode* N = T->AddMenuChild(nullptr);
    T->GetRootNode()->SetCaption(QStringLiteral("root"));
    N->SetCaption(QStringLiteral("keep"));
    N->Assign(T->GetRootNode());
    EXPECT_EQ(N->GetCaption(), QStringLiteral("keep"));
}

TEST(MenuItemTree, FindsItemsAndForgetsDestroyedOnes)
{
    auto T = TCustomTree::New<TMenuItemTree>();
    auto* A = new QAction(QStringLiteral("a"));
    QAction B(QStringLiteral("b"));
    TMenuItemNode* Top = T->AddItem(nullptr, A);
    T->AddItem(Top, &B);
    EXPECT_EQ(T->FindNode(&B)->Parent(), Top);
    EXPECT_EQ(T->GetMenuItem(1), &B);
    QAction Other;
    EXPECT_EQ(T->FindNode(&Other), nullptr);
    TMenuItemList L(T->GetRootNode(), 0);
    EXPECT_EQ(L.Count(), 1);
    EXPECT_EQ(TMenuItemList(T->GetRootNode(), 5).Count(), 0);
    delete A;
    EXPECT_EQ(T->GetMenuItem(0), nullptr);
}
