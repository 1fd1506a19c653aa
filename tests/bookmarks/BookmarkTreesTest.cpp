/*
 * Exercises the bookmark tree in memory: the image and options of an item, aliases, special
 * folders, copies between trees and the link from an item to its title thread. Each test builds a
 * small tree with AddNode and changes it through the nodes or the root. Special folders are kept
 * by the root and numbered 0 to 2; its two callbacks tell that one was pointed elsewhere or that
 * its content was touched. Aliases and title threads are only referred to, so the tests also
 * delete the other end and check that the reference is gone.
 */
#include "bookmarks/BookmarkTrees.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TBookmarkMenuTree> NewTree()
{
    return TCustomTree::New<TBookmarkMenuTree>();
}

const QByteArray& SmallIcon()
{
    // One 1x1 entry whose 4 bytes of image data follow the directory.
    static const QByteArray Icon = QByteArray::fromHex("000001000100010100000100200004000000160000000a0b0c0d");
    return Icon;
}

}  // namespace

// The checks climb in priority: 9 for a plain address, 8 once visited, 10 with an icon although
// the item is still visited, and 11 for a script address although it has an icon. The scheme is
// matched without regard to case.
TEST(BookmarkItemImage, JavaScriptThenIconThenVisited)
{
    auto T = NewTree();
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
    EXPECT_EQ(I->GetCaption(), QStringLiteral("新しい項目"));
    EXPECT_EQ(I->Id, -1);
    I->Href = QStringLiteral("http://a.example/");
    EXPECT_EQ(I->GetImageIndex(0), 9);
    I->Visited = 1;
    EXPECT_EQ(I->GetImageIndex(0), 8);
    I->GetIcon()->LoadFromBytes(SmallIcon());
    EXPECT_EQ(I->GetImageIndex(2), 10);
    I->Href = QStringLiteral("JavaScript:alert(1)");
    EXPECT_EQ(I->GetImageIndex(0), 11);
}

TEST(BookmarkItemData, OptionsComeFromTheNearestFolderThatHasThem)
{
    auto T = NewTree();
    auto* Outer = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
    auto* Inner = static_cast<TBookmarkFolderNode*>(T->AddNode(Outer, amAddChildLast, ntFolder));
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(Inner, amAddChildLast, ntItem));
    I->Href = QStringLiteral("http://b.example/");
    I->Securities = SecurityBit(bsScript);
    TBookmarkItemData D;
    GetBookmarkItemData(I, D);
    EXPECT_FALSE(D.UseOptions);
    // No folder has UseOptions yet, so the item's own values are used.
    EXPECT_EQ(D.Securities, SecurityBit(bsScript));

    Outer->UseOptions = true;
    Outer->NavigateLock = true;
    Outer->AutoUpdateInterval = 30;
    GetBookmarkItemData(I, D);
    EXPECT_TRUE(D.UseOptions);
    EXPECT_TRUE(D.NavigateLock);
    EXPECT_EQ(D.AutoUpdateInterval, 30);
    // The folder's options replace the item's as a set and are not merged: Outer allows nothing,
    // so the item's script bit is gone.
    EXPECT_EQ(D.Securities, 0);
    EXPECT_EQ(D.URL, QStringLiteral("http://b.example/"));

    // Inner is nearer than Outer and now has options of its own. Its lock is off, which hides the
    // lock of Outer.
    Inner->UseOptions = true;
    GetBookmarkItemData(I, D);
    EXPECT_FALSE(D.NavigateLock);
}

TEST(BookmarkAlias, UnboundAnswersEmptyAndBoundRoutesToTarget)
{
    auto T = NewTree();
    auto* A = static_cast<TBookmarkAliasNode*>(T->AddNode(nullptr, amAddChildLast, ntAlias));
    EXPECT_EQ(A->GetCaption(), QString());
    EXPECT_EQ(A->GetImageIndex(0), -1);
    // Setting a caption while unbound must do no harm; there is no bookmark to pass it to.
    A->SetCaption(QStringLiteral("x"));
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
    I->Id = 4;
    A->Bind(I);
    // Bind takes over the bookmark's id, so the id has to be set before it.
    EXPECT_EQ(A->TargetId, 4);
    A->SetCaption(QStringLiteral("通過"));
    EXPECT_EQ(I->GetCaption(), QStringLiteral("通過"));
    EXPECT_EQ(GetBookmarkItemNode(A), I);
    // The bookmark going away unbinds the alias instead of leaving it dangling.
    T->DeleteNode(I);
    EXPECT_EQ(A->Target(), nullptr);
    EXPECT_EQ(A->GetCaption(), QString());
}

TEST(BookmarkSpecialFolders, KindsEventsAndDeletion)
{
    auto T = NewTree();
    TBookmarkRootNode* R = T->GetRootNode();
    std::vector<std::pair<char, int>> Events;
    // Both callbacks write into one list, so the order between the two sorts of event is checked
    // as well.
    R->OnSpecialFolderChanged = [&](TBookmarkRootNode*, uint8_t K) { Events.push_back({'c', K}); };
    R->OnSpecialFolderModified = [&](TBookmarkRootNode*, uint8_t K) { Events.push_back({'m', K}); };
    EXPECT_EQ(R->GetSpecialFolder(0), R);
    EXPECT_EQ(R->GetSpecialFolder(3), nullptr);
    auto* F = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
    // There is no kind 3: reading it gives null, and setting it is ignored without an event.
    R->SetSpecialFolder(3, F);
    EXPECT_TRUE(Events.empty());

    auto* Sub = static_cast<TBookmarkFolderNode*>(T->AddNode(F, amAddChildLast, ntFolder));
    R->SetSpecialFolder(1, Sub);
    EXPECT_EQ(Events, (std::vector<std::pair<char, int>>{{'c', 1}}));
    Events.clear();
    // Sub lies inside F, so kind 1 goes back to the root and reports a change, while kinds 0 and
    // 2, still at the root, report modified content. The call itself removes no node; F and Sub
    // are used again below.
    R->ApplyOperation(3, {F}, false, 0);
    EXPECT_EQ(R->GetSpecialFolder(1), R);
    EXPECT_EQ(Events, (std::vector<std::pair<char, int>>{{'m', 0}, {'c', 1}, {'m', 2}}));

    // A special folder deleted from the tree falls back to the root.
    R->SetSpecialFolder(2, Sub);
    T->DeleteNode(F);
    EXPECT_EQ(R->GetSpecialFolder(2), R);
}

TEST(BookmarkCopies, CarryEveryFieldAndRebindAliases)
{
    auto Src = NewTree();
    auto* F = static_cast<TBookmarkFolderNode*>(Src->AddNode(nullptr, amAddChildLast, ntFolder));
    F->UseOptions = true;
    F->Securities = SecurityBit(bsJava) | SecurityBit(bsVideo);
    F->Keywords = {2, 5};
    auto* I = static_cast<TBookmarkItemNode*>(Src->AddNode(F, amAddChildLast, ntItem));
    I->Href = QStringLiteral("http://例え.example/パス?q=日本");
    I->Desc = QStringLiteral("説明 — ümlaut");
    I->VisitCount = 7;
    I->AutoUpdateInterval = 60;
    I->Id = 3;
    auto* A = static_cast<TBookmarkAliasNode*>(Src->AddNode(F, amAddChildLast, ntAlias));
    A->Bind(I);

    auto Dst = NewTree();
    // The root itself is not copied, only what is under it: the folder, the item and the alias, in
    // that order.
    Src->CopyChildrenToTree(Src->Root(), Dst.get());
    ASSERT_EQ(Dst->Count(), 3);
    auto* F2 = static_cast<TBookmarkFolderNode*>(Dst->GetNode(0));
    auto* I2 = static_cast<TBookmarkItemNode*>(Dst->GetNode(1));
    auto* A2 = static_cast<TBookmarkAliasNode*>(Dst->GetNode(2));
    EXPECT_TRUE(F2->UseOptions);
    EXPECT_EQ(F2->Securities, SecurityBit(bsJava) | SecurityBit(bsVideo));
    EXPECT_EQ(F2->Keywords, (TIntArray{2, 5}));
    EXPECT_EQ(I2->Href, I->Href);
    EXPECT_EQ(I2->Desc, I->Desc);
    EXPECT_EQ(I2->VisitCount, 7);
    EXPECT_EQ(I2->AutoUpdateInterval, 60);
    EXPECT_EQ(A2->Target(), I2);
}

TEST(BookmarkCopies, AliasOfABookmarkOutsideTheCopyStaysUnbound)
{
    auto Src = NewTree();
    auto* I = static_cast<TBookmarkItemNode*>(Src->AddNode(nullptr, amAddChildLast, ntItem));
    I->Id = 9;
    auto* F = static_cast<TBookmarkFolderNode*>(Src->AddNode(nullptr, amAddChildLast, ntFolder));
    auto* A = static_cast<TBookmarkAliasNode*>(Src->AddNode(F, amAddChildLast, ntAlias));
    A->Bind(I);
    auto Dst = NewTree();
    // Only the content of F is copied, and the bookmark stands beside F. Unlike a load from a
    // stream, which removes such an alias, the copy keeps it without a target.
    EXPECT_NO_THROW(Src->CopyChildrenToTree(F, Dst.get()));
    ASSERT_EQ(Dst->Count(), 1);
    EXPECT_EQ(static_cast<TBookmarkAliasNode*>(Dst->GetNode(0))->Target(), nullptr);
}

TEST(BookmarkTree, UnknownClassIsRefused)
{
    auto T = NewTree();
    try {
        T->AddNode(nullptr, amAddChildLast, 2);
        // Reached only if AddNode accepted the class.
        FAIL();
    } catch (const EBookmarkMenuTree& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("未知のクラス")));
    }
}

TEST(BookmarkSpecialFolders, OperationsReportTheFoldersTheyTouch)
{
    auto T = NewTree();
    TBookmarkRootNode* R = T->GetRootNode();
    std::vector<int> Modified;
    R->OnSpecialFolderModified = [&](TBookmarkRootNode*, uint8_t K) { Modified.push_back(K); };
    auto* Menu = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
    auto* Bar = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
    auto* InMenu = T->AddNode(Menu, amAddChildLast, ntItem);
    auto* InBar = T->AddNode(Bar, amAddChildLast, ntItem);
    // With every special folder at the root, every operation touches kinds 0 and 2.
    for (uint8_t Kind = 0; Kind < 4; ++Kind)
        for (bool Undo : {false, true}) {
            Modified.clear();
            // The last argument is the set of folders the nodes came from, as BeforeMove gave it
            // ahead of the move; only kind 0 gets one here.
            R->ApplyOperation(Kind, {InMenu}, Undo, Kind == 0 ? R->BeforeMove({InMenu}) : 0);
            EXPECT_EQ(Modified, (std::vector<int>{0, 2})) << int(Kind) << Undo;
        }
    R->SetSpecialFolder(0, Menu);
    R->SetSpecialFolder(2, Bar);
    // The result has one bit for each special folder that holds a node, 1 shifted by its kind: 1
    // for the menu, 4 for the bar, and 1 + 4 = 5 for both.
    EXPECT_EQ(R->BeforeMove({InMenu}), 1);
    EXPECT_EQ(R->BeforeMove({InBar, InMenu}), 5);
    EXPECT_EQ(R->BeforeMove({Menu}), 0);  // a folder is not inside itself
    Modified.clear();
    R->ApplyOperation(2, {InMenu}, true, 0);  // undoing an add under the menu folder
    // Kind 1 still stands at the root and is not reported, just as in the loop above.
    EXPECT_EQ(Modified, (std::vector<int>{0}));
    Modified.clear();
    // No node really moves. InMenu stands for the node at its new place and gives kind 0, and the
    // bits taken from InBar stand for the old place and give kind 2.
    R->ApplyOperation(0, {InMenu}, false, R->BeforeMove({InBar}));  // moved out of the bar
    EXPECT_EQ(Modified, (std::vector<int>{0, 2}));
}

namespace {
// A thread with nothing to do, since only the link between thread and item matters here.
class IdleThread : public TThread {
protected:
    void Execute() override {}
};
}  // namespace

// The item only borrows its title thread: the test owns both threads, and the item has to let go
// of one when another replaces it or when it is destroyed.
TEST(BookmarkItem, ReplacingTheTitleThreadDetachesTheOldOne)
{
    auto T = NewTree();
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
    auto Old = std::make_unique<IdleThread>();
    bool Ended = false;
    // Stands in for a handler on the old thread. Replacing the thread must clear it, so that an
    // end of the old thread no longer calls back.
    Old->OnTerminate = [&](TThread*) { Ended = true; };
    I->SetTitleThread(Old.get());
    auto New = std::make_unique<IdleThread>();
    I->SetTitleThread(New.get());
    EXPECT_FALSE(bool(Old->OnTerminate));
    EXPECT_EQ(I->TitleThread(), New.get());
    New.reset();  // a thread that went away reads as none
    EXPECT_EQ(I->TitleThread(), nullptr);
    // The node goes after its thread did, so its destruction must not reach for the thread.
    T->DeleteNode(I);
    EXPECT_FALSE(Ended);
}
