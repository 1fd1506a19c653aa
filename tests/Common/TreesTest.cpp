// Tests of the tree framework: building, navigation, sorting, change reporting, removal, the
// binary stream with its class-version header, and copying and moving subtrees.

#include "Common/Trees.h"
#include "support/FieldTree.h"
#include "support/Timing.h"

#include "RUV/RuvClasses.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Node and tree classes of the tests

// A node with an integer key, for sorted trees; a container.
class TKeyNode : public TCustomNode {
    // The payload is the key alone. Save and load must handle the same four bytes in the same
    // order, because the tree's read hook takes its own data from the stream right after them. The
    // name in Data is not part of the payload, so a loaded or copied node has none unless
    // HookNames carries it.
    WLX_NODE_CLASS(TKeyNode)
    int32_t Key = 0;
    // The ID is fixed at 0 whatever the tree's CurrentClassID says, which is why entries in
    // ListLog end in 0, as in "+a0".
    int32_t GetClassID() const override { return 0; }
    void SaveToStream(TStream* Stream) const override { StreamWriteInteger(Stream, Key); }
    void LoadFromStream(TStream* Stream) override { Key = StreamReadInteger(Stream); }
};
WLX_DEFINE_NODE_CLASS(TKeyNode, TCustomNode)

// Records what its child lists report, touching each reported node (a freed one would trip the
// address sanitizer).
class TKeyTree : public TCustomTree {
    WLX_TREE_CLASS(TKeyTree)
    std::vector<std::string> ListLog;
    // Making a TKeyNode here whatever the class ID is what allows the tests to cast nodes of this
    // tree with static_cast instead of checking them.
    TCustomNode* NodeFactory(TCustomNode* Parent) override { return TCustomNode::NewContainer<TKeyNode>(Parent); }
    void NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action) override
    {
        // Nodes without a name are left out of the log. An entry is the action's sign, the name
        // and the class ID: "+a0" for a added, "-a0" for a deleted, and "x" in front for other
        // actions.
        if (Node && Node->Data())
            ListLog.push_back((Action == lnDeleted ? "-" : Action == lnAdded ? "+" : "x") +
                              std::string(static_cast<const char*>(Node->Data())) +
                              std::to_string(Node->GetClassID()));
        // The inherited handler gets the report whether or not it was logged, and it comes last,
        // so the name is read before the base class acts on the report.
        TCustomTree::NodeListNotify(List, Node, Action);
    }
};
WLX_DEFINE_TREE_CLASS(TKeyTree, TCustomTree)

int CompareKeys(const TCustomNode* A, const TCustomNode* B)
{
    // The casts are unchecked: both nodes must be TKeyNode, so this compare fits lists of a
    // TKeyTree only.
    const int32_t KA = static_cast<const TKeyNode*>(A)->Key, KB = static_cast<const TKeyNode*>(B)->Key;
    // The keys are compared, not subtracted. The tests use keys near INT32_MIN and INT32_MAX, and
    // the difference of two such keys overflows and would turn the order round.
    return KA < KB ? -1 : KA > KB ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Helpers. Nodes carry their name as Data (a string literal).

const char* Name(const TCustomNode* N)
{
    // Data is read as a C string, so it must be a name or null; an absent or unnamed node gives
    // "-". The root keeps its tree in Data, not a string, which is why walks and copies that can
    // yield the root test for it first and print "R".
    return N && N->Data() ? static_cast<const char*>(N->Data()) : "-";
}

// A string that lives as long as the test program.
const char* Intern(const std::string& S)
{
    // A std::set does not move its elements when it grows, so a pointer handed out earlier stays
    // valid while more strings are added. Equal names share one entry.
    static std::set<std::string> Strings;
    return Strings.insert(S).first->c_str();
}

// Copies carry their names: written after each record's payload, read back into Data.
void HookNames(TCustomTree& Tree)
{
    // The two hooks are a pair: what this one appends to a record the other must take out
    // completely, or the next record starts in the wrong place. In a copy between trees the source
    // writes and the destination reads, so both trees need the hooks. An unnamed node is written
    // as "-" and comes back with that as its real name.
    Tree.OnWriteNode = [](TCustomTree*, TCustomNode* N, TStream* S) { StreamWriteString(S, Name(N)); };
    Tree.OnReadNode = [](TCustomTree*, TCustomNode* N, TStream* S) {
        N->SetData(const_cast<char*>(Intern(StreamReadString(S).toStdString())));
    };
}

// Data takes a pointer to non-const, so the const is cast away. The names are only read through
// it; writing to a literal would be undefined behaviour.
void* Tag(const char* S)
{
    return const_cast<char*>(S);
}

// The structure below Node as "a,b(c,d),e".
std::string Dump(const TCustomNode* Node)
{
    std::string S;
    // Recurses once per nesting level, so it suits the small trees of these tests; the deep chains
    // further down are checked by Count instead. A childless container and a leaf look alike,
    // since brackets appear only where there are children.
    for (int I = 0; I < Node->ChildCount(); ++I) {
        if (I)
            S += ",";
        const TCustomNode* C = Node->Children(I);
        S += Name(C);
        if (C->ChildCount() > 0)
            S += "(" + Dump(C) + ")";
    }
    return S;
}

std::string Dump(TCustomTree& Tree)
{
    // The root itself is not printed: the text starts with the top-level nodes, and an empty tree
    // gives an empty string.
    return Dump(Tree.Root());
}

// Builds a tree from a dump "a,b(c,d),e": every named node a container.
void Build(TCustomTree& Tree, TCustomNode* Parent, const char*& P)
{
    // P is a reference shared by all levels of the recursion, so the outer call goes on where the
    // inner one stopped. For "a(b,c),d": a is read and "(" skipped, the inner call reads b and c
    // and stops at ")", then the outer call skips ")" and "," and reads d.
    while (*P && *P != ')') {
        const char* Start = P;
        while (*P && *P != ',' && *P != '(' && *P != ')')
            ++P;
        // The name is cut out of the shape as a temporary string, so it has to be interned before
        // the node keeps a pointer to it.
        TCustomNode* N = Tree.AddChild(Parent, Tag(Intern(std::string(Start, P))));
        if (*P == '(') {
            ++P;
            Build(Tree, N, P);
            if (*P == ')')
                ++P;
        }
        if (*P == ',')
            ++P;
    }
}

void Build(TCustomTree& Tree, const char* Shape)
{
    // Shape is this function's own copy of the pointer and serves as the cursor; a null parent
    // puts the first level directly below the root.
    Build(Tree, nullptr, Shape);
}

TCustomNode* Find(TCustomTree& Tree, const std::string& N)
{
    // Nodes are searched in pre-order and the names compared by content, so of several nodes with
    // one name the first is found; null means there is none. The search goes through Count and
    // Nodes, that is through the tree's flat index, which must have been marked stale after a list
    // was changed directly.
    for (int I = 0; I < Tree.Count(); ++I)
        if (Name(Tree.Nodes(I)) == N)
            return Tree.Nodes(I);
    return nullptr;
}

// Event log of a tree: "change:K:name", "del:name", "moved:name", ...
struct TEventLog {
    std::vector<std::string> Events;
    // The handlers keep the address of this log, so it must stay where it is for as long as the
    // tree reports. Attaching replaces the three handlers the tree had. With a prefix, two trees
    // can write into one log and the order between them shows.
    void Attach(TCustomTree& Tree, const std::string& Prefix = "")
    {
        // The kind goes in as a number. As the expected texts below pair them: 1 for several
        // changes merged by an update block, 2 for an AddChild, 3 for a deletion, 4 for an
        // InsertNode, 5 for a copy and 6 for a move.
        Tree.OnChange = [this, Prefix](TCustomTree*, TCustomNode* N, TTreeChangeKind K) {
            Events.push_back(Prefix + "change:" + std::to_string(int(K)) + ":" + Name(N));
        };
        Tree.OnDeletion = [this, Prefix](TCustomTree*, TCustomNode* N) { Events.push_back(Prefix + "del:" + Name(N)); };
        Tree.OnNodeMoved = [this, Prefix](TCustomTree*, TCustomNode* N) { Events.push_back(Prefix + "moved:" + Name(N)); };
    }
    std::string Text() const
    {
        std::string S;
        for (const auto& E : Events)
            S += (S.empty() ? "" : " ") + E;
        return S;
    }
};

// A null node saves the whole tree; a test below checks that passing the root gives the same
// bytes.
QByteArray SaveBytes(TCustomTree& Tree, TCustomNode* Node = nullptr)
{
    TMemoryStream S;
    Tree.SaveToStream(&S, Node);
    return S.Bytes();
}

void LoadBytes(TCustomTree& Tree, const QByteArray& Bytes)
{
    TMemoryStream S(Bytes);
    S.SetPosition(0);
    Tree.LoadFromStream(&S);
}

QByteArray ReadFixture(const char* FileName)
{
    QFile F(QStringLiteral(WLX_FIXTURES "/") + QString::fromLatin1(FileName));
    // EXPECT is used because gtest's fatal ASSERT macros work only in functions returning void. If
    // the file does not open, the result is empty and the comparison in the caller fails as well.
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << FileName;
    return F.readAll();
}

// The message of the exception of type E that F raises.
template <class E, class F>
QString ErrorOf(F&& Fn)
{
    // An exception of another type is not caught here; it leaves the test body and gtest reports
    // it. If nothing is raised the marker text comes back, which equals none of the expected
    // messages, so the caller's comparison fails.
    try {
        Fn();
    } catch (const E& Ex) {
        return Ex.Message();
    }
    return QStringLiteral("(no exception)");
}

// Works on a TKeyTree only, because of the unchecked cast. CreateNode makes the node for its
// parent without putting it into the list, which leaves the moment to set the key. A null parent
// means the top level.
TKeyNode* AddKey(TCustomTree& Tree, TCustomNode* Parent, int32_t Key, const char* N)
{
    // The key is set before linking, as a loader does, so a sorted list places it right.
    auto* Node = static_cast<TKeyNode*>(Tree.CreateNode(Parent, Tag(N)));
    Node->Key = Key;
    (Parent ? Parent : Tree.Root())->ChildList()->Add(Node);
    // The node went into the list directly, past the tree's own insert methods, so the flat index
    // has to be marked stale by hand. Without this Count, Nodes and Find could answer from the
    // state before.
    Tree.SetCacheDirty();
    return Node;
}

// ---------------------------------------------------------------------------------------------
// Building and navigation

TEST(TreeFramework, NewTreeIsEmpty)
{
    auto Tree = TCustomTree::New();
    EXPECT_EQ(Tree->Count(), 0);
    EXPECT_EQ(Tree->TopCount(), 0);
    EXPECT_EQ(Tree->GetFirst(), nullptr);
    // An index outside the tree gives null and does not raise; the navigation test checks both
    // ends of the range.
    EXPECT_EQ(Tree->Nodes(0), nullptr);
    EXPECT_EQ(Tree->Root()->Level(), 0);
    EXPECT_EQ(Tree->Root()->Data(), Tree.get());
    EXPECT_EQ(Tree->Root()->Tree(), Tree.get());
    EXPECT_NE(Tree->Root()->ChildList(), nullptr);
    EXPECT_EQ(Tree->Charset, 4);
    // The indent is two spaces for each step below the root plus two for each unit of the
    // argument: the root gives 0 and 4 spaces for 0 and 2.
    EXPECT_EQ(Tree->Root()->GetIndent(0), QString());
    EXPECT_EQ(Tree->Root()->GetIndent(2), QStringLiteral("    "));
}

TEST(TreeFramework, IndentsFollowTheNodeAfterASaveAndAMove)
{
    // While the XML form is written the writer hands each node its level; once the save is over
    // a node's indent must follow its place again, also after it moved.
    auto Tree = TCustomTree::New();
    TCustomNode* Top = Tree->AddChild(nullptr, Tag("top"));
    TCustomNode* Child = Tree->AddChild(Top, Tag("child"));
    // Class ID 1 makes the nodes created from here on leaves, which have no child list at all,
    // unlike a container that happens to be empty.
    Tree->CurrentClassID = 1;
    TCustomNode* Leaf = Tree->AddChild(Child, Tag("leaf"));
    // The leaf is three steps below the root, so 3 * 2 = 6 spaces. Its Level is 2, as top-level
    // nodes count from 0. After the move under Top it is two steps down, hence Level 1 and 4
    // spaces.
    EXPECT_EQ(Leaf->GetIndent(0), QStringLiteral("      "));
    TMemoryStream M;
    Tree->SaveToXMLStream(&M);
    ASSERT_EQ(Tree->MoveTo(Leaf, Top, amAddChildFirst, false), mrDone);
    EXPECT_EQ(Leaf->Level(), 1);
    EXPECT_EQ(Leaf->GetIndent(0), QStringLiteral("    "));
    ASSERT_EQ(Tree->MoveTo(Leaf, Tree->Root(), amAddChildLast, false), mrDone);
    // Now one step below the root with an argument of 1: (1 + 1) * 2 = 4 spaces.
    EXPECT_EQ(Leaf->GetIndent(1), QStringLiteral("    "));
    // A leaf made with class ID 1 stays a leaf through the binary form.
    TMemoryStream B;
    Tree->SaveToStream(&B);
    // Writing left the position at the end of the stream, and the load starts at the current
    // position.
    B.Seek(0, soFromBeginning);
    auto Back = TCustomTree::New();
    Back->LoadFromStream(&B);
    ASSERT_EQ(Back->TopCount(), 2);
    EXPECT_EQ(Back->Root()->Children(1)->GetClassID(), 1);
    EXPECT_EQ(Back->Root()->Children(1)->ChildList(), nullptr);
    EXPECT_NE(Back->Root()->Children(0)->ChildList(), nullptr);
}

// The refusal has to come before the tree is touched: the count stays 1, and UpdateCount is back
// at 0, so an insert that raises leaves no update block open, which would hold back later change
// reports.
TEST(TreeFramework, CreateNodeUnderLeafRaisesAndChangesNothing)
{
    auto Tree = TCustomTree::New();
    Tree->CurrentClassID = 1;
    TCustomNode* Leaf = Tree->AddChild(nullptr, Tag("leaf"));
    const QString Expected = QStringLiteral("TCustomTree.CreateNode:\r\n指定されたノードは子を持てません\r\n");
    for (TNodeAttachMode Mode : {amAddChildFirst, amAddChildLast}) {
        EXPECT_EQ(ErrorOf<ECustomTree>([&] { Tree->InsertNode(Leaf, Mode); }), Expected);
        EXPECT_EQ(Tree->Count(), 1);
        EXPECT_EQ(Tree->UpdateCount(), 0);
    }
    EXPECT_EQ(ErrorOf<ECustomTree>([&] { Tree->AddChild(Leaf); }), Expected);
    EXPECT_EQ(Tree->Count(), 1);
}

TEST(TreeFramework, NavigationWalksPreOrder)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "a(b,c(d)),e");
    TCustomNode *A = Find(*Tree, "a"), *B = Find(*Tree, "b"), *C = Find(*Tree, "c"), *D = Find(*Tree, "d"),
                *E = Find(*Tree, "e");
    std::string Order;
    // The loop ends because GetNext gives null after the last node. Passing that null on would
    // start again at the first node, so a loop must test before it steps.
    for (TCustomNode* N = Tree->GetFirst(); N; N = Tree->GetNext(N))
        Order += Name(N);
    EXPECT_EQ(Order, "abcde");
    EXPECT_EQ(Tree->GetNext(nullptr), A);  // an absent node starts at the first
    // The root is not part of the pre-order walk, so nothing follows it, although the first node
    // lies below it.
    EXPECT_EQ(Tree->GetNext(Tree->Root()), nullptr);
    EXPECT_EQ(Tree->GetNext(E), nullptr);
    // Five nodes have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(Tree->Nodes(5), nullptr);
    EXPECT_EQ(Tree->Nodes(-1), nullptr);

    EXPECT_EQ(Tree->GetNextSibling(B), C);
    EXPECT_EQ(Tree->GetNextSibling(C), nullptr);
    EXPECT_EQ(Tree->GetPrevSibling(C), B);
    EXPECT_EQ(Tree->GetPrevSibling(A), nullptr);
    // The root and an absent node have no siblings; both give null, so callers need no test
    // beforehand.
    EXPECT_EQ(Tree->GetNextSibling(Tree->Root()), nullptr);
    EXPECT_EQ(Tree->GetNextSibling(nullptr), nullptr);
    EXPECT_EQ(Tree->GetFirstChild(C), D);
    EXPECT_EQ(Tree->GetFirstChild(D), nullptr);

    // The path runs from the top-level node down to the node itself and leaves out the root, so
    // the path of the root is empty.
    EXPECT_EQ(Tree->GetNodePath(D), (TCustomNodeArray{A, C, D}));
    EXPECT_TRUE(Tree->GetNodePath(Tree->Root()).empty());
    EXPECT_TRUE(Tree->GetNodePath(nullptr).empty());

    // The relation is strict: a node is not its own ancestor. The root counts as an ancestor of
    // the nodes below it, and an absent node on either side gives false.
    struct {
        TCustomNode* Node;
        TCustomNode* Ancestor;
        bool Expected;
    } Cases[] = {
        {D, A, true}, {D, C, true}, {D, Tree->Root(), true}, {A, Tree->Root(), true},
        {A, D, false}, {D, D, false}, {E, A, false}, {nullptr, A, false}, {A, nullptr, false},
        {Tree->Root(), A, false},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Tree->HasAncestor(Case.Node, Case.Ancestor), Case.Expected) << Name(Case.Node) << " " << Name(Case.Ancestor);
}

TEST(TreeFramework, ForEachCoversSubtreesAndStopsOnAbort)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "a(b,c(d)),e");
    // The result is the visited names, "=", and the node ForEach returned. For example "ab=b" is a
    // walk over a and b that stopped at b, and "abcd=-" a walk that ran to its end and returned
    // null.
    auto Walk = [&](TCustomNode* Start, bool ChildrenOnly, const char* StopAt = nullptr) {
        std::string S;
        TCustomNode* R = Tree->ForEach(Start, nullptr, ChildrenOnly, [&](TCustomTree* T, TCustomNode* N, bool& Abort, void*) {
            EXPECT_EQ(T, Tree.get());
            S += N == Tree->Root() ? "R" : Name(N);
            // The node on which Abort is set has already been visited and is the one returned.
            // Comparing the last character is enough because the names here are one letter long.
            Abort = StopAt && S.back() == *StopAt;
        });
        return S + "=" + (R == Tree->Root() ? "R" : Name(R));
    };
    EXPECT_EQ(Walk(Find(*Tree, "a"), false), "abcd=-");
    EXPECT_EQ(Walk(Find(*Tree, "a"), true), "bcd=-");
    EXPECT_EQ(Walk(Find(*Tree, "c"), false), "cd=-");
    EXPECT_EQ(Walk(Find(*Tree, "b"), true), "=-");
    EXPECT_EQ(Walk(Tree->Root(), false), "R=-");  // the root alone
    // Starting at the root does not cover the tree: without ChildrenOnly the root alone is
    // visited, and with it nothing. The whole tree is walked by passing a null start, and that
    // walk returns the last node even if nothing stopped it.
    EXPECT_EQ(Walk(Tree->Root(), true), "=-");
    EXPECT_EQ(Walk(nullptr, false), "abcde=e");   // every node; the last one visited
    EXPECT_EQ(Walk(nullptr, false, "c"), "abc=c");
    EXPECT_EQ(Walk(Find(*Tree, "a"), false, "b"), "ab=b");

    TCustomNodeArray Nodes;
    // With the last argument true the start node is left out, so a(b,c(d)) yields b, c, d.
    Tree->GetNodes(Find(*Tree, "a"), Nodes, true);
    ASSERT_EQ(Nodes.size(), 3u);
    EXPECT_STREQ(Name(Nodes[2]), "d");
}

// Checks the four modes against inner nodes and against the root. The root has no siblings, so
// before it means first at the top level and after it means last at the top level, the same places
// as its first and last child.
TEST(TreeFramework, InsertNodePlacesByMode)
{
    struct {
        const char* Target;
        TNodeAttachMode Mode;
        const char* Expected;
    } Cases[] = {
        {"", amInsertBefore, "n,a(b,c),d"},  // the root as target: first top-level node
        {"", amInsertAfter, "a(b,c),d,n"},   // last top-level node
        {"", amAddChildFirst, "n,a(b,c),d"},
        {"", amAddChildLast, "a(b,c),d,n"},
        {"c", amInsertBefore, "a(b,n,c),d"},
        {"b", amInsertAfter, "a(b,n,c),d"},
        {"a", amAddChildFirst, "a(n,b,c),d"},
        {"a", amAddChildLast, "a(b,c,n),d"},
        {"d", amAddChildLast, "a(b,c),d(n)"},
    };
    for (const auto& Case : Cases) {
        auto Tree = TCustomTree::New();
        Build(*Tree, "a(b,c),d");
        // An empty target name stands for the root, not for an absent node; the absent target is
        // tried separately after the loop.
        TCustomNode* Target = *Case.Target ? Find(*Tree, Case.Target) : Tree->Root();
        TCustomNode* N = Tree->InsertNode(Target, Case.Mode, Tag("n"));
        ASSERT_NE(N, nullptr);
        EXPECT_EQ(Dump(*Tree), Case.Expected) << Case.Target << int(Case.Mode);
        EXPECT_EQ(Tree->Count(), 5);
        EXPECT_EQ(Find(*Tree, "n"), N);
    }
    auto Tree = TCustomTree::New();
    Build(*Tree, "a");
    // The mode that names no place and a value outside the enumeration both give null, and the
    // dump at the end shows that nothing was added. A null target, in contrast, is taken as the
    // root.
    EXPECT_EQ(Tree->InsertNode(Find(*Tree, "a"), amNoWhere), nullptr);
    EXPECT_EQ(Tree->InsertNode(Find(*Tree, "a"), TNodeAttachMode(5)), nullptr);
    EXPECT_EQ(Tree->InsertNode(nullptr, amInsertAfter, Tag("z"))->Parent(), Tree->Root());
    EXPECT_EQ(Dump(*Tree), "a,z");
}

// Every node's place in its parent's list as IndexOfNode and the sibling walk answer it, after
// each kind of change that moves nodes behind an earlier lookup: both must agree with the list.
TEST(TreeFramework, PlacesHoldAfterTheListChangedBehindALookup)
{
    struct {
        const char* What;
        std::function<void(TCustomTree&)> Change;
        const char* Expected;
    } Cases[] = {
        {"insert first", [](TCustomTree& T) { T.InsertNode(Find(T, "a"), amInsertBefore, Tag("n")); }, "n,a,b,c,d(e,f)"},
        {"insert in the middle", [](TCustomTree& T) { T.InsertNode(Find(T, "c"), amInsertBefore, Tag("n")); }, "a,b,n,c,d(e,f)"},
        {"delete the first", [](TCustomTree& T) { T.DeleteNode(Find(T, "a")); }, "b,c,d(e,f)"},
        {"move last to first", [](TCustomTree& T) { T.MoveTo(Find(T, "d"), Find(T, "a"), amInsertBefore, false); }, "d(e,f),a,b,c"},
        {"move into another list", [](TCustomTree& T) { T.MoveTo(Find(T, "a"), Find(T, "d"), amAddChildFirst, false); }, "b,c,d(a,e,f)"},
        {"sort descending", [](TCustomTree& T) {
             // Sorting by name in descending order rearranges the inner list as well: d(f,e) comes
             // first with its children turned round, then c, b, a.
             T.SetSort([](const TCustomNode* A, const TCustomNode* B) { return std::strcmp(Name(A), Name(B)); }, true);
         }, "d(f,e),c,b,a"},
        {"dissolve", [](TCustomTree& T) { T.DissolveNode(Find(T, "d")); }, "a,b,c,e,f"},
    };
    for (const auto& Case : Cases) {
        auto Tree = TCustomTree::New();
        Build(*Tree, "a,b,c,d(e,f)");
        // Walks that leave every node's last place behind.
        for (TCustomNode* N = Tree->GetFirst(); N; N = Tree->GetNextSibling(N))
            ASSERT_GE(N->Parent()->ChildList()->IndexOfNode(N), 0);
        // IndexOfNode has just been asked for every top-level node, so whatever the lists remember
        // about places now describes the state before this change.
        Case.Change(*Tree);
        ASSERT_EQ(Dump(*Tree), Case.Expected) << Case.What;
        for (int I = 0; I < Tree->Count(); ++I) {
            TCustomNode* N = Tree->Nodes(I);
            const auto& Siblings = N->Parent()->ChildList()->List();
            // The true place is found by a plain search of the list, independent of IndexOfNode,
            // so the two answers can disagree if a remembered place is out of date.
            const int Place = int(std::find(Siblings.begin(), Siblings.end(), N) - Siblings.begin());
            EXPECT_EQ(N->Parent()->ChildList()->IndexOfNode(N), Place) << Case.What << " " << Name(N);
            EXPECT_EQ(Tree->GetNextSibling(N), Place + 1 < Siblings.size() ? Siblings[Place + 1] : nullptr) << Case.What;
            EXPECT_EQ(Tree->GetPrevSibling(N), Place > 0 ? Siblings[Place - 1] : nullptr) << Case.What;
        }
        // A node of another list is not found there, wherever it stood in its own.
        EXPECT_EQ(Tree->Root()->ChildList()->IndexOfNode(Tree->GetFirstChild(Find(*Tree, "d"))), -1) << Case.What;
    }
}

// Inserting before the first node and walking the siblings one by one cost the same per node
// however long the list is, as appending and indexing do: both once searched the whole list for
// the node at hand, which made them quadratic.
TEST(TreeFramework, FrontInsertsAndSiblingWalksStayLinear)
{
    // With these numbers the sibling walk passes 120,000 nodes. Searching the list from the front
    // at each step would take about 120,000 * 120,000 / 2 = 7.2 billion comparisons, far above the
    // limit checked at the end.
    const int Count = 100000, Inserts = 20000;
    auto Seconds = [&](bool FrontAndWalk) {
        auto Tree = TCustomTree::New();
        for (int I = 0; I < Count; ++I)
            Tree->AddChild(nullptr);
        // The clock starts after the first 100,000 nodes are in place, so only work on an already
        // long list is measured.
        QElapsedTimer Timer;
        Timer.start();
        for (int I = 0; I < Inserts; ++I) {
            if (FrontAndWalk)
                Tree->InsertNode(Tree->GetFirst(), amInsertBefore);
            else
                Tree->AddChild(nullptr);
        }
        // Counting the visited nodes gives both loops a result that is checked, so neither can be
        // dropped and a walk that ends early does not pass as a fast one.
        int Walked = 0;
        if (FrontAndWalk) {
            for (TCustomNode* N = Tree->GetFirst(); N; N = Tree->GetNextSibling(N))
                ++Walked;
        } else {
            for (int I = 0; I < Tree->TopCount(); ++I)
                Walked += Tree->Root()->Children(I) ? 1 : 0;
        }
        const double S = Timer.nsecsElapsed() / 1e9;
        EXPECT_EQ(Walked, Count + Inserts);
        return S;
    };
    // The append-and-index run is the yardstick, which makes the limit relative to the machine. If
    // it takes 0.05 s, the other run may take 3 * 0.05 + 0.1 = 0.25 s; the constant part keeps
    // very short timings from failing on noise.
    const auto [AppendAndIndex, FrontAndWalk] = BetterOfTwoRoundsInTurn(Seconds);
    EXPECT_LT(FrontAndWalk, 3 * AppendAndIndex + 0.1) << AppendAndIndex << " s appending and indexing";
}

// ---------------------------------------------------------------------------------------------
// Change reporting and removal

TEST(TreeChanges, UpdateBlocksMergeChanges)
{
    auto Tree = TCustomTree::New();
    TEventLog Log;
    Log.Attach(*Tree);
    // Inside the block nothing is reported; the tree holds the change back. Two adds come out as a
    // single report of kind 1, which names the last node, b.
    Tree->BeginUpdate();
    Tree->AddChild(nullptr, Tag("a"));
    Tree->AddChild(nullptr, Tag("b"));
    EXPECT_TRUE(Log.Events.empty());
    Tree->EndUpdate();
    EXPECT_EQ(Log.Text(), "change:1:b");

    Log.Events.clear();
    Tree->InsertNode(Find(*Tree, "a"), amInsertAfter, Tag("c"));
    EXPECT_EQ(Log.Text(), "change:4:c");

    // One kind inside a block is reported as that kind; nested blocks report at the outermost end.
    Log.Events.clear();
    Tree->BeginUpdate();
    Tree->BeginUpdate();
    Tree->AddChild(nullptr, Tag("d"));
    Tree->EndUpdate();
    EXPECT_TRUE(Log.Events.empty());
    Tree->EndUpdate();
    Tree->EndUpdate();  // an extra end does nothing
    EXPECT_EQ(Log.Text(), "change:2:d");
    // The extra EndUpdate must not push the counter below zero, or the next BeginUpdate would no
    // longer open a block.
    EXPECT_EQ(Tree->UpdateCount(), 0);
}

TEST(TreeChanges, DeleteNodeReportsEveryNodeLastFirst)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "x,p(c1,c2),y");
    TEventLog Log;
    Log.Attach(*Tree);
    // The subtree goes bottom up and from the last child to the first: c2, c1, then p. For each
    // node the change is reported before its deletion, while the node still exists and its name
    // can be read.
    Tree->DeleteNode(Find(*Tree, "p"));
    EXPECT_EQ(Log.Text(), "change:3:c2 del:c2 change:3:c1 del:c1 change:3:p del:p");
    EXPECT_EQ(Dump(*Tree), "x,y");
    EXPECT_EQ(Tree->Count(), 2);

    Log.Events.clear();
    // An absent node and a node without children are both quiet no-ops, with no empty change
    // report.
    Tree->DeleteNode(nullptr);
    Tree->DeleteChildren(Find(*Tree, "x"));
    EXPECT_TRUE(Log.Events.empty());
}

TEST(TreeChanges, ClearFiresNoChangeAndKeepsRoot)
{
    auto Tree = TKeyTree::New<TKeyTree>();
    Build(*Tree, "a(b,c),d");
    TEventLog Log;
    Log.Attach(*Tree);
    TCustomNode* Root = Tree->Root();
    // The nodes go from the last to the first, and only the top-level list reports them: the log
    // expected below has "-d0" and "-a0" but no minus entry for b and c, which go together with a.
    // The handlers of the event log stay silent, unlike with DeleteNode.
    Tree->Clear();
    EXPECT_TRUE(Log.Events.empty());
    EXPECT_EQ(Tree->Count(), 0);
    EXPECT_EQ(Tree->Root(), Root);
    // The top-level nodes were reported to the list hook while they still existed.
    EXPECT_EQ(Tree->ListLog, (std::vector<std::string>{"+a0", "+b0", "+c0", "+d0", "-d0", "-a0"}));
    // The tree stays usable after Clear: the root is still the same object and takes new nodes.
    Tree->AddChild(nullptr, Tag("e"));
    EXPECT_EQ(Dump(*Tree), "e");
}

TEST(TreeChanges, DeleteChildrenWithoutNodeClears)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "a(b,c),d");
    TEventLog Log;
    Log.Attach(*Tree);
    Tree->DeleteChildren(Find(*Tree, "a"));
    EXPECT_EQ(Log.Text(), "change:3:c del:c change:3:b del:b");
    EXPECT_EQ(Dump(*Tree), "a,d");
    Log.Events.clear();
    // Without a node the call empties the tree and, like Clear, reports nothing, while with a node
    // each deleted child is reported.
    Tree->DeleteChildren(nullptr);
    EXPECT_TRUE(Log.Events.empty());
    EXPECT_EQ(Tree->Count(), 0);
}

TEST(TreeChanges, DissolveNodeHandsChildrenToParent)
{
    auto Tree = TKeyTree::New<TKeyTree>();
    Build(*Tree, "x,f(a,b),y");
    TEventLog Log;
    Log.Attach(*Tree);
    Tree->ListLog.clear();
    // The children are put into the parent's list from the last to the first at the place of f, so
    // the list log shows "+b0" before "+a0" although they end up as a, b. Leaving the old list is
    // not logged for them; only f gets a minus entry.
    Tree->DissolveNode(Find(*Tree, "f"));
    EXPECT_EQ(Dump(*Tree), "x,a,b,y");
    EXPECT_EQ(Log.Text(), "del:f");  // the children live on and are not reported deleted
    EXPECT_EQ(Tree->ListLog, (std::vector<std::string>{"+b0", "+a0", "-f0"}));
    EXPECT_EQ(Find(*Tree, "a")->Parent(), Tree->Root());
    EXPECT_EQ(Tree->Count(), 4);
    // An absent node and the root are ignored; the root has no parent that could take its
    // children.
    Tree->DissolveNode(nullptr);
    Tree->DissolveNode(Tree->Root());
    EXPECT_EQ(Tree->Count(), 4);
}

TEST(TreeChanges, FreeingANodeDirectlyUnlinksIt)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "a(b,c),d");
    TEventLog Log;
    Log.Attach(*Tree);
    // Freeing a node directly takes its subtree along and unlinks it, with the deletion events in
    // the same bottom-up order as DeleteNode but without change reports.
    Find(*Tree, "a")->Free();
    EXPECT_EQ(Log.Text(), "del:c del:b del:a");
    EXPECT_EQ(Dump(*Tree), "d");
    EXPECT_EQ(Tree->Count(), 1);
}

TEST(TreeChanges, DetachAllHandsNodesOver)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "a(b),c");
    // From here until DetachAll the nodes have two owners, the tree and these holders. The tree
    // has to give them up before either side goes away, or they would be freed twice.
    TNodePtr A(Find(*Tree, "a")), B(Find(*Tree, "b")), C(Find(*Tree, "c"));
    TEventLog Log;
    Log.Attach(*Tree);
    Tree->DetachAll();
    EXPECT_EQ(Tree->Count(), 0);
    EXPECT_TRUE(Log.Events.empty());
    for (TCustomNode* N : {A.get(), B.get(), C.get()}) {
        // Detaching also breaks the links between the nodes: a no longer has b as its child, so
        // freeing a does not free b, which has its own holder.
        EXPECT_EQ(N->Parent(), nullptr);
        EXPECT_EQ(N->Tree(), nullptr);  // not a tree, whatever its Data holds
        EXPECT_EQ(N->ChildCount(), 0);
    }
    // The holders free them; nothing reaches the tree, and freeing the tree first is fine too.
    Tree.reset();
    A.reset();
    B.reset();
}

TEST(TreeChanges, ChangedAfterDeleteInBlockNeverReportsFreedNode)
{
    auto Tree = TCustomTree::New();
    // The value 1 is a marker that is never dereferenced. Since it is not null, a null afterwards
    // proves that the handler ran and was given no node, rather than that it was not called.
    TCustomNode* Reported = reinterpret_cast<TCustomNode*>(1);
    Tree->OnChange = [&](TCustomTree*, TCustomNode* N, TTreeChangeKind) { Reported = N; };
    Tree->BeginUpdate();
    TCustomNode* A = Tree->AddChild(nullptr, Tag("a"));
    // The held change still points to a when a is freed. The deletion must make the tree forget
    // it, or EndUpdate would hand a dangling pointer to the handler.
    Tree->DeleteNode(A);
    Tree->EndUpdate();
    EXPECT_EQ(Reported, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Sorting

TEST(TreeSort, SetSortOrdersEveryList)
{
    auto Tree = TKeyTree::New<TKeyTree>();
    TKeyNode* P = AddKey(*Tree, nullptr, 5, "p");
    AddKey(*Tree, nullptr, 1, "q");
    AddKey(*Tree, P, 9, "c");
    AddKey(*Tree, P, 3, "a");
    AddKey(*Tree, P, 4, "b");
    EXPECT_EQ(Dump(*Tree), "p(c,a,b),q");
    // Sorting reaches all levels: p(5) and q(1) swap places at the top, and below p the keys 9, 3,
    // 4 become 3, 4, 9, that is a, b, c. The first entry of the flat index is checked too, since
    // it must follow the new order.
    Tree->SetSort(&CompareKeys, false);
    EXPECT_EQ(Dump(*Tree), "q,p(a,b,c)");
    EXPECT_EQ(Tree->Nodes(0), Find(*Tree, "q"));
    Tree->SetSort(&CompareKeys, true);
    EXPECT_EQ(Dump(*Tree), "p(c,b,a),q");
    // New nodes take their place; the child lists of new containers sort too.
    TKeyNode* M = AddKey(*Tree, nullptr, 3, "m");
    // Key 3 puts m between p(5) and q(1). The list of m was made after SetSort and still sorts in
    // descending order: m2 with key 2 comes before m1 with key 1.
    AddKey(*Tree, M, 1, "m1");
    AddKey(*Tree, M, 2, "m2");
    EXPECT_EQ(Dump(*Tree), "p(c,b,a),m(m2,m1),q");
    // Inserts in a sorted tree go to the sorted place under the target's parent.
    TCustomNode* N = Tree->InsertNode(Find(*Tree, "q"), amInsertBefore, Tag("n"));
    // The new node keeps key 0 and the list is descending, so its place comes from the key and not
    // from "before q". What the target still decides is the parent.
    EXPECT_EQ(N->Parent(), Tree->Root());
}

TEST(TreeSort, EqualKeysAreKeptAndRemovedByIdentity)
{
    auto Tree = TKeyTree::New<TKeyTree>();
    Tree->SetSort(&CompareKeys, false);
    AddKey(*Tree, nullptr, 2, "a");
    AddKey(*Tree, nullptr, 1, "b");
    AddKey(*Tree, nullptr, 2, "c");
    AddKey(*Tree, nullptr, 2, "d");
    EXPECT_EQ(Dump(*Tree), "b,a,c,d");  // equal keys stay in order of arrival
    TEventLog Log;
    Log.Attach(*Tree);
    Tree->DeleteNode(Find(*Tree, "c"));
    EXPECT_EQ(Dump(*Tree), "b,a,d");
    // A key changed in place without re-sorting still removes the right node.
    static_cast<TKeyNode*>(Find(*Tree, "a"))->Key = 0;
    // The list now reads b(1), a(0), d(2). A search by key would look for 0 in front of b and miss
    // the node, so the removal has to go by identity.
    Tree->DeleteNode(Find(*Tree, "a"));
    EXPECT_EQ(Dump(*Tree), "b,d");
    EXPECT_EQ(Log.Text(), "change:3:c del:c change:3:a del:a");
}

TEST(TreeSort, ExplicitPositionsInSortedListsStillRemoveCleanly)
{
    auto Tree = TKeyTree::New<TKeyTree>();
    TKeyNode* P = AddKey(*Tree, nullptr, 0, "p");
    AddKey(*Tree, P, 1, "a");
    AddKey(*Tree, P, 2, "b");
    Tree->SetSort(&CompareKeys, false);
    // Put out of order by hand: removal must still find each node.
    P->ChildList()->Insert(0, Tree->CreateNode(P, Tag("z")));
    // The key is set only after the node was put in front by hand, so the list reads z(7), a(1),
    // b(2) and is no longer in order.
    static_cast<TKeyNode*>(P->Children(0))->Key = 7;
    // Insert was called on the list itself, so the index that Find relies on has to be marked
    // stale here.
    Tree->SetCacheDirty();
    for (const char* N : {"a", "z", "b"})
        Tree->DeleteNode(Find(*Tree, N));
    EXPECT_EQ(Dump(*Tree), "p");
}

// Long lists with few distinct keys, in both directions: every list comes out in the order of a
// stable sort of its nodes. A compare that raises part-way through a long list leaves the list
// holding each of its nodes once (the tree frees what its lists hold, so a node listed twice is
// freed twice and one left out leaks), and the tree sorts cleanly afterwards.
int RaiseAfter = -1;
// Counts the compares of one sort, so that a second, equal sort can be made to raise half-way
// through.
int Compared = 0;
int CompareKeysOrRaise(const TCustomNode* A, const TCustomNode* B)
{
    ++Compared;
    // RaiseAfter is the number of compares still let through, and -1 switches the raise off. With
    // 3, three compares succeed and the fourth raises. The decrement then leaves -1, so the raise
    // happens once and later compares work again.
    if (RaiseAfter >= 0 && RaiseAfter-- == 0)
        throw Exception(QStringLiteral("compare failed"));
    return CompareKeys(A, B);
}

TEST(TreeSort, LongListsSortStablyAndARaisingCompareLosesNoNode)
{
    for (const int Count : {2, 16, 17, 33, 100, 1000, 5000}) {
        for (const bool Descending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << Count << (Descending ? " descending" : " ascending"));
            auto Tree = TKeyTree::New<TKeyTree>();
            std::vector<TCustomNode*> Expected;
            for (int I = 0; I < Count; ++I) {
                auto* N = static_cast<TKeyNode*>(Tree->AddChild(nullptr));
                // Since 7919 % 13 is 2, the keys run 0, 2, 4, 6, 8, 10, 12, 1, 3 and so on and
                // repeat after 13 nodes; a list of 5,000 has about 385 nodes for each key. No sort
                // is set yet, so the nodes stay in order of arrival.
                N->Key = int32_t((I * 7919) % 13);  // runs of equal keys, out of order
                Expected.push_back(N);
            }
            // Descending is a turned-round compare and not a reversed result, because reversing
            // would also turn round the nodes with equal keys. These must keep their order of
            // arrival in both directions.
            std::stable_sort(Expected.begin(), Expected.end(), [Descending](const TCustomNode* A, const TCustomNode* B) {
                const int C = CompareKeys(A, B);
                return Descending ? C > 0 : C < 0;
            });
            Tree->SetSort(&CompareKeys, Descending);
            // A reference to the list inside the tree, not a copy, so the later comparisons see
            // the state after each new sort.
            const QList<TCustomNode*>& Sorted = Tree->Root()->ChildList()->List();
            EXPECT_TRUE(std::equal(Sorted.begin(), Sorted.end(), Expected.begin(), Expected.end()));

            // Raised half-way through sorting the list the other way (counted on a first go).
            Compared = 0;
            // This first go counts the compares. The list is then sorted back, so that the raising
            // sort starts from the same order and reaches its half-way point inside the work.
            Tree->SetSort(&CompareKeysOrRaise, !Descending);
            Tree->SetSort(&CompareKeys, Descending);
            EXPECT_TRUE(std::equal(Sorted.begin(), Sorted.end(), Expected.begin(), Expected.end()));
            Tree->SetSort(nullptr, false);
            // The sorts in between used CompareKeys or no compare at all, so Compared still holds
            // the count of the first go. With two nodes the half can be 0, which makes the very
            // first compare raise.
            RaiseAfter = Compared / 2;
            EXPECT_THROW(Tree->SetSort(&CompareKeysOrRaise, !Descending), Exception);
            RaiseAfter = -1;
            const QList<TCustomNode*>& After = Tree->Root()->ChildList()->List();
            // Equal sets mean that no node is missing and no foreign one has come in; the size
            // check that follows rules out a node listed twice.
            EXPECT_EQ(std::set<TCustomNode*>(After.begin(), After.end()),
                      std::set<TCustomNode*>(Expected.begin(), Expected.end()));
            EXPECT_EQ(After.size(), Count);
            // The comparison after this covers nodes with equal keys as well, so a sort that was
            // broken off must not have changed their order among themselves either.
            Tree->SetSort(&CompareKeys, Descending);
            EXPECT_TRUE(std::equal(Sorted.begin(), Sorted.end(), Expected.begin(), Expected.end()));
        }
    }
}

// A sort whose compare comes with its key orders the keys taken out of the nodes: every list
// comes out as a stable sort by the compare alone would put it, in both directions, starting from
// the other order or from the order of arrival, with keys at the ends of their range, and the
// child lists of nested nodes are sorted too.
int64_t KeyOfNode(const TCustomNode* N)
{
    // Widening to 64 bits keeps the order, which is the condition for a sort key: it must order
    // the nodes exactly as the compare given with it.
    return static_cast<const TKeyNode*>(N)->Key;
}
// The same order spread over the whole range of the key's type: a sort by the key's digits
// needs all of them.
int64_t SpreadKeyOfNode(const TCustomNode* N)
{
    // The largest and smallest results still fit: INT32_MIN * 2^32 is INT64_MIN, and INT32_MAX *
    // 2^32 is 2^63 - 2^32. It is a multiplication because shifting a negative value to the left
    // was undefined before C++20.
    return int64_t(static_cast<const TKeyNode*>(N)->Key) * (int64_t(1) << 32);
}

TEST(TreeSort, KeyOfTheCompareGivesTheOrderOfTheCompareAlone)
{
    struct TCase {
        const char* Name;
        int Count;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        int32_t (*KeyAt)(int I);
        TNodeSortKey Key = &KeyOfNode;
    };
    // Mixes both ends of the range with small values. For I = 0 to 5 the keys are INT32_MIN,
    // INT32_MAX - 1, 2, INT32_MIN + 3, INT32_MAX - 4 and 0.
    const auto Ends = [](int I) { return I % 3 == 0 ? INT32_MIN + I : I % 3 == 1 ? INT32_MAX - I : I % 5; };
    // In the first case the factor 7919 has no divisor in common with 3001, so the 3,000 keys are
    // all different and lie between -1500 and 1500, negative ones included.
    const TCase Cases[] = {
        {"distinct keys", 3000, [](int I) { return int32_t((I * 7919) % 3001) - 1500; }},
        {"few keys, long runs of equal ones", 1000, [](int I) { return int32_t((I * 7919) % 13); }},
        {"the ends of the range", 40, Ends},
        {"the ends of the range, a long list", 3000, Ends},
        {"the ends of the key's whole range, a long list", 3000, Ends, &SpreadKeyOfNode},
        {"the ends of the key's whole range, a short list", 40, Ends, &SpreadKeyOfNode},
        {"already in order", 500, [](int I) { return int32_t(I / 3); }},
        {"one key for all", 300, [](int) { return int32_t(7); }},
        {"one node", 1, [](int) { return int32_t(5); }},
    };
    const auto LessFor = [](bool Descending) {
        return [Descending](const TCustomNode* A, const TCustomNode* B) {
            const int R = CompareKeys(A, B);
            return Descending ? R > 0 : R < 0;
        };
    };
    for (const TCase& C : Cases) {
        for (const bool Descending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << C.Name << (Descending ? " descending" : " ascending"));
            auto Tree = TKeyTree::New<TKeyTree>();
            // Half of the nodes under a folder of their own, which sorts as well.
            TKeyNode* Folder = AddKey(*Tree, nullptr, 0, "folder");
            // Top starts with the folder because it is the first top-level node to arrive. Its key
            // is 0, so it takes part in the sort and must hold its place among other nodes with
            // key 0.
            std::vector<TCustomNode*> Top{Folder}, Inner;
            for (int I = 0; I < C.Count; ++I) {
                // Odd numbers go into the folder and even ones to the top level; with a count of 1
                // the folder stays empty, so sorting an empty list is covered too.
                const bool In = I % 2 == 1;
                auto* N = static_cast<TKeyNode*>(Tree->AddChild(In ? Folder : nullptr));
                N->Key = C.KeyAt(I);
                (In ? Inner : Top).push_back(N);
            }
            // Compares both lists node by node by address, not by key, so two nodes with the same
            // key in the wrong order are noticed.
            const auto Check = [&](const char* Step) {
                for (auto* Expected : {&Top, &Inner}) {
                    const QList<TCustomNode*>& Sorted =
                        (Expected == &Top ? Tree->Root() : static_cast<TCustomNode*>(Folder))->ChildList()->List();
                    EXPECT_TRUE(std::equal(Sorted.begin(), Sorted.end(), Expected->begin(), Expected->end())) << Step;
                }
            };
            // From the order of arrival.
            std::stable_sort(Top.begin(), Top.end(), LessFor(Descending));
            std::stable_sort(Inner.begin(), Inner.end(), LessFor(Descending));
            Tree->SetSort(&CompareKeys, Descending, C.Key);
            EXPECT_EQ(Tree->SortKey(), C.Key);
            Check("from arrival");
            // From the other order, as a second click on a column header sorts.
            Tree->SetSort(&CompareKeys, !Descending, C.Key);
            // The expected lists are sorted onwards from their last state, as the tree's lists
            // are. Stable sorting keeps equal keys in order of arrival at each turn.
            std::stable_sort(Top.begin(), Top.end(), LessFor(!Descending));
            std::stable_sort(Inner.begin(), Inner.end(), LessFor(!Descending));
            Check("the other way");
            Tree->SetSort(&CompareKeys, Descending, C.Key);
            std::stable_sort(Top.begin(), Top.end(), LessFor(Descending));
            std::stable_sort(Inner.begin(), Inner.end(), LessFor(Descending));
            Check("back");
            // A node added later goes to its place by the compare.
            auto* Late = static_cast<TKeyNode*>(Tree->AddChild(nullptr));
            // The node was already placed when AddChild returned, using the key it was made with.
            // That key is 0 too, so this line does not put the list out of order.
            Late->Key = 0;
            const QList<TCustomNode*>& All = Tree->Root()->ChildList()->List();
            // The check asks for sorted order only, so it does not fix where the new node stands
            // among others with key 0. The size check adds that nothing was lost.
            EXPECT_TRUE(std::is_sorted(All.begin(), All.end(), LessFor(Descending)));
            EXPECT_EQ(All.size(), qsizetype(Top.size()) + 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Binary stream

TEST(TreeStream, EmptyTreeSavesAs35Bytes)
{
    auto Tree = TCustomTree::New();
    // Integers are four bytes with the lowest first, and a name follows its length: 0B is 11 for
    // "TCustomTree". Five integers come after it: the number of class entries, the tree's version,
    // the class ID, the sort flag and the number of top-level nodes. Together 4 + 11 + 5 * 4 = 35
    // bytes.
    const QByteArray Expected = QByteArray::fromHex("0B000000") + "TCustomTree" +
                                QByteArray::fromHex("00000000" "01000000" "00000000" "00000000" "00000000");
    // Both sides are turned into hex text so that a failure prints readable bytes.
    EXPECT_EQ(QString::fromLatin1(SaveBytes(*Tree).toHex()), QString::fromLatin1(Expected.toHex()));
    EXPECT_EQ(Expected.size(), 35);
}

std::unique_ptr<TFieldTree> MakeFieldTree()
{
    auto Tree = TCustomTree::New<TFieldTree>();
    // CurrentClassID decides what the next AddChild makes: here 2 is a field node that takes
    // children, 3 a field node that is a leaf, 1 a plain leaf and 0 a plain container. The casts
    // to TFieldNode are right only after 2 or 3.
    Tree->CurrentClassID = 2;
    auto* Top = static_cast<TFieldNode*>(Tree->AddChild(nullptr));
    Top->B = 0x7F;
    Top->Flag = true;
    Top->I = -2;
    Top->D = 1.5;
    Top->A = WideToAnsi(QStringLiteral("abc日本"));
    Top->W = QStringLiteral("ノード");
    Tree->CurrentClassID = 3;
    auto* C1 = static_cast<TFieldNode*>(Tree->AddChild(Top));
    C1->I = 0x12345678;
    C1->D = -0.25;
    Tree->CurrentClassID = 1;
    Tree->AddChild(Top);
    Tree->CurrentClassID = 0;
    Tree->AddChild(nullptr);
    // No node has the ID 7. It goes into the stream's header, and since it differs from the last
    // node's 0 the test can tell whether loading restores the header's value or leaves the one of
    // the last node.
    Tree->CurrentClassID = 7;
    return Tree;
}

TEST(TreeStream, EveryFieldTypeMatchesFixtureByteForByte)
{
    auto Tree = MakeFieldTree();
    EXPECT_EQ(QString::fromLatin1(SaveBytes(*Tree).toHex()), QString::fromLatin1(ReadFixture("field-tree.bin").toHex()));
    // The saved nodes have other IDs than 7, so this shows that saving does not leave one of
    // theirs behind in the tree.
    EXPECT_EQ(Tree->CurrentClassID, 7);

    auto Loaded = TCustomTree::New<TFieldTree>();
    int ReadEvents = 0, Changes = 0;
    Loaded->OnReadNode = [&](TCustomTree*, TCustomNode*, TStream*) { ++ReadEvents; };
    Loaded->OnChange = [&](TCustomTree*, TCustomNode*, TTreeChangeKind) { ++Changes; };
    LoadBytes(*Loaded, ReadFixture("field-tree.bin"));
    // The read hook runs once for each of the four nodes, while loading reports no change at all.
    EXPECT_EQ(ReadEvents, 4);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Loaded->CurrentClassID, 7);  // the header's, not the last node's
    ASSERT_EQ(Loaded->Count(), 4);
    auto* Top = dynamic_cast<TFieldNode*>(Loaded->Nodes(0));
    ASSERT_NE(Top, nullptr);
    EXPECT_EQ(Top->B, 0x7F);
    EXPECT_TRUE(Top->Flag);
    EXPECT_EQ(Top->I, -2);
    EXPECT_EQ(Top->D, 1.5);
    EXPECT_EQ(AnsiToWide(Top->A), QStringLiteral("abc日本"));
    EXPECT_EQ(Top->W, QStringLiteral("ノード"));
    auto* C1 = dynamic_cast<TFieldNode*>(Loaded->Nodes(1));
    ASSERT_NE(C1, nullptr);
    EXPECT_EQ(C1->ChildList(), nullptr);
    EXPECT_EQ(C1->I, 0x12345678);
    EXPECT_EQ(Loaded->Nodes(2)->GetClassID(), 1);
    EXPECT_EQ(Loaded->Nodes(3)->GetClassID(), 0);
    ASSERT_NE(Loaded->ClassVersions(), nullptr);
    // After loading, the tree knows the versions the stream was written with, by class name. A
    // node's LoadFromStream can use them to decide which fields are present.
    EXPECT_EQ(Loaded->ClassVersions()->at(QStringLiteral("TFieldNode")), 2);
    EXPECT_EQ(SaveBytes(*Loaded), SaveBytes(*Tree));
}

TEST(TreeStream, ReadsStreamOfOlderNodeClassVersion)
{
    auto Tree = TCustomTree::New<TFieldTree>();
    LoadBytes(*Tree, ReadFixture("field-tree-v1.bin"));
    ASSERT_EQ(Tree->Count(), 4);
    auto* Top = static_cast<TFieldNode*>(Tree->Nodes(0));
    EXPECT_EQ(Top->I, -2);
    EXPECT_EQ(AnsiToWide(Top->A), QStringLiteral("abc日本"));
    // Version 1 of the node has no such field, so it keeps its empty default, while the fields
    // before it are read as usual.
    EXPECT_TRUE(Top->W.isEmpty());
    EXPECT_EQ(static_cast<TFieldNode*>(Tree->Nodes(1))->I, 0x12345678);
    // The version reported is that of the stream, not the current 2. The 6 bytes in the size check
    // below are the text of W, three characters of two bytes, which this tree does not have.
    EXPECT_EQ(Tree->StreamClassVersion(TFieldNode::StaticClass()), 1);
    // Saved again, it is written in the current version.
    EXPECT_EQ(SaveBytes(*Tree).size(), ReadFixture("field-tree.bin").size() - 6);
}

TEST(TreeStream, SubtreeSavesOneTopRecord)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "a(b,c),d");
    const QByteArray Bytes = SaveBytes(*Tree, Find(*Tree, "a"));
    // Header: name (4+11), N (4), tree version, class ID, sort; then TopCount.
    int32_t TopCount;
    // The offset adds up as 4 + 11 for the name and 4 * 4 for the four integers before the count,
    // 31 in all. It holds because no node classes are registered for TCustomTree; class entries
    // would move the count further back.
    std::memcpy(&TopCount, Bytes.constData() + 31, 4);
    EXPECT_EQ(TopCount, 1);
    auto Loaded = TCustomTree::New();
    LoadBytes(*Loaded, Bytes);
    EXPECT_EQ(Loaded->TopCount(), 1);
    EXPECT_EQ(Loaded->Count(), 3);
    EXPECT_EQ(SaveBytes(*Tree, Tree->Root()), SaveBytes(*Tree));
}

TEST(TreeStream, SortedTreeRoundTripKeepsDirectionAndPlacesByPayload)
{
    auto Tree = TKeyTree::New<TKeyTree>();
    TKeyNode* P = AddKey(*Tree, nullptr, 1, "p");
    AddKey(*Tree, P, 3, "a");
    AddKey(*Tree, P, 1, "b");
    AddKey(*Tree, P, 2, "c");
    auto Loaded = TKeyTree::New<TKeyTree>();
    Loaded->SetSort(&CompareKeys, false);
    // Without a compare nothing is rearranged, so the records are written with the keys 3, 1, 2
    // below p, together with the descending flag.
    Tree->SetSort(nullptr, true);  // unsorted, descending flag written
    LoadBytes(*Loaded, SaveBytes(*Tree));
    EXPECT_TRUE(Loaded->SortDescending());
    std::vector<int32_t> Keys;
    // The index starts at 1 to skip p. Keys are compared rather than names, because the loaded
    // nodes carry no Data.
    for (int I = 1; I < Loaded->Count(); ++I)
        Keys.push_back(static_cast<TKeyNode*>(Loaded->Nodes(I))->Key);
    EXPECT_EQ(Keys, (std::vector<int32_t>{3, 2, 1}));  // sorted on load, by the stream's direction
}

TEST(TreeStream, RefusedStreamsLeaveTreeUnchanged)
{
    const QByteArray Good = ReadFixture("field-tree.bin");
    auto Other = TCustomTree::New();
    Build(*Other, "x");
    // A correct stream, just of another tree class; it is refused by the class name at its start,
    // and the message adds that name.
    const QByteArray OtherClass = SaveBytes(*Other);

    QByteArray FirstTooLong = Good;
    // Lowest byte first, 00 01 00 00 is 256. The next variant writes FF four times, which is -1 as
    // a signed length.
    FirstTooLong.replace(0, 4, QByteArray::fromHex("00010000"));  // 256
    QByteArray NegativeLength = Good;
    NegativeLength.replace(0, 4, QByteArray::fromHex("FFFFFFFF"));
    QByteArray UnknownID = Good;
    // The offset is 4 + 10 for the tree's name, 4 for the number of entries, 18 and 19 for the
    // entries of TFieldNode and TCustomNode (version, name length, name), and 16 for the four
    // integers after them: 71, or 0x47.
    UnknownID[0x47] = 9;  // the first node's class ID
    QByteArray LeafWithChild = Good;
    LeafWithChild[0x47] = 3;  // a field leaf that claims two children
    QByteArray HugeName = Good;
    // The length becomes 0x7FFFFFFF, about two billion. It must be refused before that much memory
    // is asked for or read.
    HugeName.replace(0x16, 4, QByteArray::fromHex("FFFFFF7F"));  // node class name length

    const QString Unknown = QStringLiteral("TFieldTree.LoadFromStream:\r\n未知のフォーマット\r\n");
    struct {
        const char* What;
        QByteArray Bytes;
        QString Message;
    } Cases[] = {
        {"other class", OtherClass, Unknown + QStringLiteral("TCustomTree")},
        {"first 256", FirstTooLong, Unknown},
        {"negative", NegativeLength, Unknown},
        {"huge name", HugeName, Unknown},
        {"unknown id", UnknownID, QStringLiteral("TFieldTree.NodeFactory:\r\n未知のクラスID\r\n")},
        {"leaf parent", LeafWithChild, QStringLiteral("TFieldTree.CreateNode:\r\n指定されたノードは子を持てません\r\n")},
    };
    for (const auto& Case : Cases) {
        auto Tree = TCustomTree::New<TFieldTree>();
        // The tree gets contents and a class ID of its own first, because a refused load must put
        // back both, even where the error comes up only in the middle of the nodes.
        Tree->AddChild(nullptr, Tag("keep"));
        Tree->CurrentClassID = 5;
        EXPECT_EQ(ErrorOf<ECustomTree>([&] { LoadBytes(*Tree, Case.Bytes); }), Case.Message) << Case.What;
        EXPECT_EQ(Dump(*Tree), "keep") << Case.What;
        EXPECT_EQ(Tree->CurrentClassID, 5) << Case.What;
        EXPECT_EQ(Tree->ClassVersions(), nullptr) << Case.What;
    }
}

TEST(TreeStream, TruncatedStreamsFailCleanly)
{
    const QByteArray Good = ReadFixture("field-tree.bin");
    // Goes through every proper beginning of the stream, from no bytes at all to one byte short,
    // so the cut falls once at each place in the header and the records.
    for (int Len = 0; Len < Good.size(); ++Len) {
        auto Tree = TCustomTree::New<TFieldTree>();
        Tree->AddChild(nullptr, Tag("keep"));
        EXPECT_THROW(LoadBytes(*Tree, Good.left(Len)), Exception) << Len;
        EXPECT_EQ(Dump(*Tree), "keep") << Len;
    }
}

TEST(TreeStream, DamagedStreamsLoadOrFailWithoutHarm)
{
    // Every byte of the fixture in turn replaced by values that make counts negative, huge or
    // wrong: each load either succeeds or raises, and the tree stays whole either way.
    const QByteArray Good = ReadFixture("field-tree.bin");
    for (int Pos = 0; Pos < Good.size(); ++Pos)
        for (char Value : {char(0xFF), char(0x7F), char(0x80), char(0x01)}) {
            QByteArray Bad = Good;
            Bad[Pos] = Value;
            auto Tree = TCustomTree::New<TFieldTree>();
            Tree->AddChild(nullptr, Tag("keep"));
            bool Loaded = true;
            // Only the library's own Exception counts as an orderly refusal. A std::bad_alloc from
            // a huge count, for example, is not caught and fails the test.
            try {
                LoadBytes(*Tree, Bad);
            } catch (const Exception&) {
                Loaded = false;
            }
            int Walked = 0;
            // A pre-order walk and the flat index are compared with each other, so links and index
            // must agree whether or not the load went through.
            for (TCustomNode* N = Tree->GetFirst(); N; N = Tree->GetNext(N))
                ++Walked;
            EXPECT_EQ(Walked, Tree->Count()) << Pos;
            if (!Loaded) {
                EXPECT_EQ(Dump(*Tree), "keep") << Pos;
            }
            // The bytes are not looked at. Saving visits the nodes and their payload once more,
            // and it must not raise, even for a tree loaded from damaged but accepted data.
            SaveBytes(*Tree);
        }
}

namespace {

// The binary stream of a chain of Levels nodes below the root, made from the saved stream of a
// shorter chain (the saver refuses to write a deeper one): each node's record has the same size.
QByteArray ChainStream(int Levels)
{
    auto Chain = [](int N) {
        auto Tree = TCustomTree::New();
        TCustomNode* P = nullptr;
        for (int I = 0; I < N; ++I)
            P = Tree->AddChild(P);
        return SaveBytes(*Tree);
    };
    const QByteArray A = Chain(10), B = Chain(11);
    // The record size is measured and not assumed: a chain of 11 is longer than a chain of 10 by
    // exactly one record. What remains of the shorter one after ten records is the header.
    const qsizetype Record = B.size() - A.size();
    const qsizetype Head = A.size() - 10 * Record;
    const QByteArray Inner = B.mid(Head, Record);  // a node with one child
    // A child's record follows directly after its parent's, so a chain is the header, Levels - 1
    // copies of a node with one child, and a last node with none. Levels must be at least 1.
    return A.left(Head) + Inner.repeated(Levels - 1) + A.right(Record);
}

// The XML form of a chain of Levels nodes below the root, made from the saved form of one node.
QByteArray ChainXML(int Levels)
{
    auto Tree = TCustomTree::New();
    Tree->AddChild(nullptr);
    TMemoryStream M;
    Tree->SaveToXMLStream(&M);
    // The first two bytes are the byte order mark FF FE and are skipped; the rest is UTF-16, two
    // bytes for each unit. The mark is put back in front when the text is turned into bytes again.
    QString Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(M.Bytes().constData() + 2), (M.Size() - 2) / 2);
    const qsizetype Leaf = Text.indexOf(QStringLiteral("<item />"));
    // The 8 is the length of the text being replaced. For three levels the result is two opening
    // tags, the empty item in the middle and two closing tags.
    Text.replace(Leaf, 8, QStringLiteral("<item>").repeated(Levels - 1) + QStringLiteral("<item />")
                              + QStringLiteral("</item>").repeated(Levels - 1));
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

} // namespace

TEST(TreeStream, DeepTreesNeedNoDeepStack)
{
    // Built in memory, a tree may be deeper than any file may nest: it deletes and copies
    // without a deep call stack, but it is refused on saving, and a stream of it on load.
    auto Tree = TCustomTree::New();
    TCustomNode* N = nullptr;
    // Fifty times the limit of 1,000 levels for files, and deep enough that a step of recursion
    // for each level would be a danger to the call stack.
    const int Depth = 50000;
    for (int I = 0; I < Depth; ++I)
        N = Tree->AddChild(N);
    EXPECT_THROW(SaveBytes(*Tree), ECustomTree);
    const QByteArray Bytes = ChainStream(Depth);
    auto Copy = TCustomTree::New();
    Tree->CopyAllToTree(Copy.get());
    EXPECT_EQ(Copy->Count(), Depth);
    Copy->DeleteNode(Copy->GetFirst());
    EXPECT_EQ(Copy->Count(), 0);

    auto Loaded = TCustomTree::New();
    Loaded->AddChild(nullptr);
    try {
        // The stream cannot come from SaveToStream, which refuses this depth, so it was put
        // together by ChainStream.
        LoadBytes(*Loaded, Bytes);
        ADD_FAILURE() << "no error";
    } catch (const ECustomTree& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TCustomTree.LoadFromStream:\r\n未知のフォーマット\r\nnesting deeper than 1000 levels"));
    }
    // The node that was there before the load is still the only one.
    EXPECT_EQ(Loaded->Count(), 1);
}

TEST(TreeStream, NestingLimitIsTheSameInEveryForm)
{
    // The root is level one, as the root element is in the XML form: 999 levels of nodes below
    // it save and load in both forms, one more in neither (a tree deeper than 1,000 levels was
    // saved, and the next load refused the whole file).
    for (const int Levels : {999, 1000}) {
        SCOPED_TRACE(Levels);
        auto Tree = TCustomTree::New();
        TCustomNode* N = nullptr;
        for (int I = 0; I < Levels; ++I)
            N = Tree->AddChild(N);
        auto Binary = TCustomTree::New();
        auto FromXML = TCustomTree::New();
        // Loading the XML form needs the node class registered as a tag with its class ID, whereas
        // the binary form above carries the ID in the record.
        FromXML->RegisterTag(TCustomNode::StaticClass(), 0);
        if (Levels == 999) {
            LoadBytes(*Binary, SaveBytes(*Tree));
            TMemoryStream XML;
            Tree->SaveToXMLStream(&XML);
            XML.SetPosition(0);
            FromXML->LoadFromXMLStream(&XML);
            EXPECT_EQ(Binary->Count(), Levels);
            EXPECT_EQ(FromXML->Count(), Levels);
            // At a depth that is allowed, the stream put together by hand equals the saved one
            // byte for byte. So when the one with 1,000 levels is refused, it is for its depth and
            // not for an error in its making.
            EXPECT_EQ(ChainStream(Levels), SaveBytes(*Tree));
        } else {
            TMemoryStream Refused;
            EXPECT_THROW(Tree->SaveToStream(&Refused), ECustomTree);
            EXPECT_THROW(Tree->SaveToXMLStream(&Refused), ECustomTree);
            // Both savers must find the excess depth before they write their first byte, so a
            // refused save leaves no half-written output.
            EXPECT_EQ(Refused.Size(), 0);
            EXPECT_THROW(LoadBytes(*Binary, ChainStream(Levels)), ECustomTree);
            TMemoryStream XML(ChainXML(Levels));
            EXPECT_THROW(FromXML->LoadFromXMLStream(&XML), ECustomTree);
            EXPECT_EQ(Binary->Count(), 0);
            EXPECT_EQ(FromXML->Count(), 0);
        }
    }
}

TEST(TreeStream, WriteAndReadHooksCarryExtraData)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "a(b)");
    Tree->OnWriteNode = [](TCustomTree*, TCustomNode* N, TStream* S) { StreamWriteString(S, Name(N)); };
    auto Loaded = TCustomTree::New();
    std::vector<std::string> Read;
    Loaded->OnReadNode = [&](TCustomTree*, TCustomNode* N, TStream* S) {
        Read.push_back(StreamReadString(S).toStdString());
        // The node is read before it is linked.
        EXPECT_EQ(N->Parent()->ChildList()->IndexOfNode(N), -1);
    };
    // The hook's data is part of the record, so this works only because the loading tree reads
    // back the string that the saving tree wrote for the node.
    LoadBytes(*Loaded, SaveBytes(*Tree));
    EXPECT_EQ(Read, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Loaded->Count(), 2);
}

TEST(TreeStream, FilesAndAssign)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("tree.bin"));
    auto Tree = MakeFieldTree();
    Tree->SaveToFile(File);
    Tree->SaveToFile(File);  // replaces the old file
    auto Loaded = TCustomTree::New<TFieldTree>();
    Loaded->LoadFromFile(File);
    EXPECT_EQ(SaveBytes(*Loaded), SaveBytes(*Tree));
    // The file itself is the only thing left in the directory: saving twice, the second time over
    // an existing file, leaves no temporary or backup file behind.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tree.bin")});
    EXPECT_THROW(Loaded->LoadFromFile(Dir.filePath(QStringLiteral("missing.bin"))), EFOpenError);
    // The directory does not exist, and saving does not create it; a failed write is reported with
    // another exception class than a failed open for loading.
    EXPECT_THROW(Tree->SaveToFile(Dir.filePath(QStringLiteral("no/such/dir/t.bin"))), EStreamError);

    auto Copy = TCustomTree::New<TFieldTree>();
    Copy->Assign(Tree.get());
    EXPECT_EQ(SaveBytes(*Copy), SaveBytes(*Tree));
    auto Plain = TCustomTree::New();
    EXPECT_EQ(ErrorOf<EConvertError>([&] { Copy->Assign(nullptr); }),
              QStringLiteral("Cannot assign a nil to a TFieldTree"));
    TPersistent Other;
    EXPECT_EQ(ErrorOf<EConvertError>([&] { Copy->Assign(&Other); }),
              QStringLiteral("Cannot assign a TPersistent to a TFieldTree"));
    EXPECT_THROW(Plain->Assign(Tree.get()), ECustomTree);  // another tree class: unknown format
}

// ---------------------------------------------------------------------------------------------
// Class-version registry

class TRegTreeA : public TCustomTree {
    WLX_TREE_CLASS(TRegTreeA)
};
WLX_DEFINE_TREE_CLASS(TRegTreeA, TCustomTree)
class TRegNodeA : public TCustomNode {
    WLX_NODE_CLASS(TRegNodeA)
};
WLX_DEFINE_NODE_CLASS(TRegNodeA, TCustomNode)
class TRegNodeB : public TRegNodeA {
    WLX_NODE_CLASS(TRegNodeB)
    static int32_t ClassVersion() { return 3; }
};
WLX_DEFINE_NODE_CLASS(TRegNodeB, TRegNodeA)
class TRegNodeC : public TRegNodeB {
    // This class states no version of its own and so inherits the 3 of its base. Its entry in the
    // stream expected below therefore starts with 3 as well.
    WLX_NODE_CLASS(TRegNodeC)
};
WLX_DEFINE_NODE_CLASS(TRegNodeC, TRegNodeB)

std::string Entries(const TClassInfo& TreeClass)
{
    std::string S;
    // FindEntry looks up without adding, so asking about a tree class that was not registered
    // leaves the registry as it is. The text "(none)" is then distinct from an entry without node
    // classes, which gives an empty string.
    TClassVersionNode* Entry = ClassVersionTree().FindEntry(TreeClass);
    if (!Entry)
        return "(none)";
    for (int I = 0; I < Entry->ChildCount(); ++I)
        S += (I ? "," : "") + static_cast<TClassVersionNode*>(Entry->Children(I))->AClass()->Name.toStdString();
    return S;
}

TEST(TreeRegistry, RegistersAncestorsOnce)
{
    // The registry is shared by the whole program, so this expectation holds only as long as
    // nothing has registered node classes for TRegTreeA earlier.
    EXPECT_EQ(Entries(TRegTreeA::StaticClass()), "(none)");
    // Registering a class takes its ancestors along, from the class itself up to TCustomNode.
    // Repeating it, or registering an ancestor alone, adds nothing; a class derived further adds
    // just itself, at the end.
    RegisterNodeClass<TRegTreeA, TRegNodeB>();
    EXPECT_EQ(Entries(TRegTreeA::StaticClass()), "TRegNodeB,TRegNodeA,TCustomNode");
    RegisterNodeClass<TRegTreeA, TRegNodeB>();
    RegisterNodeClass<TRegTreeA, TRegNodeA>();
    EXPECT_EQ(Entries(TRegTreeA::StaticClass()), "TRegNodeB,TRegNodeA,TCustomNode");
    RegisterNodeClass<TRegTreeA, TRegNodeC>();
    EXPECT_EQ(Entries(TRegTreeA::StaticClass()), "TRegNodeB,TRegNodeA,TCustomNode,TRegNodeC");

    auto Tree = TCustomTree::New<TRegTreeA>();
    const QByteArray Bytes = SaveBytes(*Tree);
    // After the tree's name comes the number of entries, 4. Each entry is the version, the length
    // of the name and the name, in the order of registration; then follow the tree's version 1 and
    // three zeros for class ID, sort flag and top-level count.
    const QByteArray Expected = QByteArray::fromHex("09000000") + "TRegTreeA" + QByteArray::fromHex("04000000") +
                                QByteArray::fromHex("03000000") + QByteArray::fromHex("09000000") + "TRegNodeB" +
                                QByteArray::fromHex("01000000") + QByteArray::fromHex("09000000") + "TRegNodeA" +
                                QByteArray::fromHex("01000000") + QByteArray::fromHex("0B000000") + "TCustomNode" +
                                QByteArray::fromHex("03000000") + QByteArray::fromHex("09000000") + "TRegNodeC" +
                                QByteArray::fromHex("01000000" "00000000" "00000000" "00000000");
    EXPECT_EQ(QString::fromLatin1(Bytes.toHex()), QString::fromLatin1(Expected.toHex()));
    EXPECT_EQ(FindClassInfo(QStringLiteral("TRegNodeC")), &TRegNodeC::StaticClass());
    EXPECT_EQ(FindClassInfo(QStringLiteral("TNoSuchClass")), nullptr);
}

TEST(TreeRegistry, RefusesClassesOutsideTheFamilies)
{
    // A class record with only a name and no link to an ancestor, so it belongs neither to the
    // nodes nor to the trees.
    TClassInfo Stranger;
    Stranger.Name = QStringLiteral("TStranger");
    TClassVersionTree& Registry = ClassVersionTree();
    TClassVersionNode* Entry = Registry.EntryFor(TFieldTree::StaticClass());
    const QString Expected = QStringLiteral(
        "TClassVersionNode.SetAClass:\r\n登録するクラスは TCustomNode または TCustomTree の派生でなければなりません\r\nTStranger");
    EXPECT_EQ(ErrorOf<EClassVersionNode>([&] { Registry.SetAClass(Entry, &Stranger); }), Expected);
    EXPECT_EQ(Entry->AClass(), &TFieldTree::StaticClass());
    // Counted after EntryFor, which may itself add an entry. Both positions are tried, the
    // stranger as tree class and as node class, and neither may leave a half-made entry.
    const int Before = Registry.Count();
    EXPECT_EQ(ErrorOf<EClassVersionNode>([&] { RegisterNodeClass(Stranger, TRegNodeA::StaticClass()); }), Expected);
    EXPECT_EQ(ErrorOf<EClassVersionNode>([&] { RegisterNodeClass(TFieldTree::StaticClass(), Stranger); }), Expected);
    EXPECT_EQ(Registry.Count(), Before);
}

// ---------------------------------------------------------------------------------------------
// Copy

TEST(TreeCopy, CopyPlacesByModeAndKeepsOrder)
{
    // The result of CopyTo depends on the call: copying a node returns the copy, while copying
    // only the children, or the root, returns the target. An absent target puts the copy first at
    // the top level even though the mode here is amAddChildLast.
    struct {
        const char* Source;
        const char* Target;  // "" = absent, "R" = the root
        TNodeAttachMode Mode;
        bool ChildrenOnly;
        const char* Expected;
        const char* Result;
    } Cases[] = {
        {"p", "", amAddChildLast, false, "p(a,b),p(a,b),q", "p"},  // absent target: first top-level
        {"p", "q", amAddChildLast, false, "p(a,b),q(p(a,b))", "p"},
        {"p", "q", amInsertBefore, true, "p(a,b),a,b,q", "q"},
        {"p", "p", amInsertAfter, true, "p(a,b),a,b,q", "p"},  // kept in order
        {"p", "q", amAddChildFirst, true, "p(a,b),q(a,b)", "q"},
        {"p", "q", amAddChildLast, true, "p(a,b),q(a,b)", "q"},
        {"R", "q", amAddChildLast, false, "p(a,b),q(p(a,b),q)", "q"},  // the root copies its children
        {"a", "R", amInsertBefore, false, "a,p(a,b),q", "a"},
        {"a", "R", amInsertAfter, false, "p(a,b),q,a", "a"},
    };
    for (const auto& Case : Cases) {
        auto Tree = TCustomTree::New();
        Build(*Tree, "p(a,b),q");
        // A copy gets its contents through its record and not by copying Data, so without these
        // hooks the copied nodes would show up as "-" in the dump.
        HookNames(*Tree);
        auto Resolve = [&](const char* N) -> TCustomNode* {
            return !*N ? nullptr : std::string(N) == "R" ? Tree->Root() : Find(*Tree, N);
        };
        TEventLog Log;
        Log.Attach(*Tree);
        TCustomNode* R = Tree->CopyTo(Resolve(Case.Source), Resolve(Case.Target), Case.Mode, Case.ChildrenOnly);
        EXPECT_EQ(Dump(*Tree), Case.Expected) << Case.Source << ">" << Case.Target << int(Case.Mode);
        EXPECT_STREQ(R == Tree->Root() ? "R" : Name(R), Case.Result) << Case.Source << ">" << Case.Target;
    }
    auto Tree = TCustomTree::New();
    Build(*Tree, "p");
    // An absent source and the two unusable modes give null and leave the tree as it was.
    EXPECT_EQ(Tree->CopyTo(nullptr, nullptr, amAddChildLast, false), nullptr);
    EXPECT_EQ(Tree->CopyTo(Find(*Tree, "p"), nullptr, amNoWhere, false), nullptr);
    EXPECT_EQ(Tree->CopyTo(Find(*Tree, "p"), nullptr, TNodeAttachMode(5), false), nullptr);
    EXPECT_EQ(Dump(*Tree), "p");
}

TEST(TreeCopy, EventsGoToTheirTrees)
{
    auto Src = TCustomTree::New();
    auto Dst = TCustomTree::New();
    Build(*Src, "p(a),q");
    Build(*Dst, "t");
    HookNames(*Src);
    HookNames(*Dst);
    TEventLog Log;
    Log.Attach(*Src, "src.");
    Log.Attach(*Dst, "dst.");
    std::string Copied, CopiedIn;
    // The event for a single copy is raised for the top node of the copied subtree, the closing
    // one with lists of all nodes: "p=p;" once, then 2 sources and 2 copies for p and a.
    Src->OnNodeCopied = [&](TCustomTree*, TCustomNode* S, TCustomNode* C) { Copied += std::string(Name(S)) + "=" + Name(C) + ";"; };
    Src->OnNodesCopied = [&](TCustomTree*, TCustomNodeList* S, TCustomNodeList* C) {
        Copied += "all:" + std::to_string(S->Count()) + "/" + std::to_string(C->Count());
    };
    Dst->OnNodesCopiedIn = [&](TCustomTree*, TCustomNodeList* S, TCustomNodeList* C) {
        CopiedIn = std::to_string(S->Count()) + "/" + std::to_string(C->Count());
    };
    // The copy is started on the tree of the source, which reports change 5 for its own node p.
    // The destination reports one insert for the whole subtree; the copy has no name at that
    // moment, hence the "-".
    TCustomNode* Copy = Src->CopyTo(Find(*Src, "p"), Find(*Dst, "t"), amAddChildLast, false);
    EXPECT_EQ(Dump(*Dst), "t(p(a))");
    EXPECT_EQ(Copy->Tree(), Dst.get());
    EXPECT_EQ(Log.Text(), "dst.change:4:- src.change:5:p");  // inserted before its record is read
    EXPECT_EQ(Copied, "p=p;all:2/2");
    EXPECT_EQ(CopiedIn, "2/2");
    EXPECT_EQ(Dst->Count(), 3);
}

TEST(TreeCopy, RefusedCopiesLeaveNothing)
{
    auto Src = TCustomTree::New();
    auto Dst = TCustomTree::New();
    Build(*Src, "p(a),q");
    Build(*Dst, "t");
    TEventLog Log;
    Log.Attach(*Src, "src.");
    Log.Attach(*Dst, "dst.");
    int Asked = 0;
    Src->OnAllowCopy = [&](TCustomTree*, TCustomNode* N, TCustomNode* T, TNodeAttachMode M, bool& Allow) {
        ++Asked;
        EXPECT_STREQ(Name(T), "t");
        EXPECT_EQ(M, amAddChildLast);
        Allow = false;
    };
    // The start value -1 tells a missing event from an event with an empty list. The refused copy
    // still ends with OnNodesCopied, holding no copies.
    int Copies = -1;
    Src->OnNodesCopied = [&](TCustomTree*, TCustomNodeList*, TCustomNodeList* C) { Copies = C->Count(); };
    // The destination's cache is built while the refused copy exists.
    HookNames(*Src);
    Dst->OnReadNode = [&](TCustomTree* T, TCustomNode* N, TStream* S) {
        N->SetData(const_cast<char*>(Intern(StreamReadString(S).toStdString())));
        // Asking for the count builds the destination's index with the unfinished copy in it.
        // Taking the copy back must make that index stale again, or the checks below would meet
        // freed nodes.
        T->Count();
    };
    EXPECT_EQ(Src->CopyTo(Find(*Src, "p"), Find(*Dst, "t"), amAddChildLast, false), nullptr);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Copies, 0);
    EXPECT_EQ(Dump(*Dst), "t");
    EXPECT_EQ(Dst->Count(), 1);
    EXPECT_EQ(Dst->GetNext(Dst->Nodes(0)), nullptr);
    // The copy is made first and then removed, children before parents. In this undoing the change
    // reports come from the source tree, and the deletions from the destination, whose nodes are
    // freed.
    EXPECT_EQ(Log.Text(), "dst.change:4:- src.change:3:a dst.del:a src.change:3:p dst.del:p");
}

TEST(TreeCopy, CopyAllToTreeYieldsEqualRecords)
{
    auto Src = MakeFieldTree();
    auto Dst = TCustomTree::New<TFieldTree>();
    EXPECT_EQ(Src->CopyAllToTree(Dst.get()), Dst->Root());
    // CopyAllToTree copies nodes, not the settings of the tree, so the class ID in the header has
    // to be matched before the two streams can be equal.
    Dst->CurrentClassID = Src->CurrentClassID;  // the header field; the records follow it
    EXPECT_EQ(QString::fromLatin1(SaveBytes(*Dst).toHex()), QString::fromLatin1(SaveBytes(*Src).toHex()));
}

TEST(TreeCopy, SortedDestinationPlacesCopiesByTheirPayload)
{
    auto Src = TKeyTree::New<TKeyTree>();
    auto Dst = TKeyTree::New<TKeyTree>();
    HookNames(*Src);
    HookNames(*Dst);
    TKeyNode* P = AddKey(*Src, nullptr, 5, "p");
    AddKey(*Src, P, 7, "p7");
    AddKey(*Src, P, 6, "p6");
    AddKey(*Src, nullptr, 0, "o");
    AddKey(*Dst, nullptr, 1, "a");
    AddKey(*Dst, nullptr, 9, "z");
    // With ascending keys the destination reads a(1), z(9). A copy of p with key 5 belongs between
    // them, and its children, which arrived as p7, p6, must come out as p6, p7.
    Dst->SetSort(&CompareKeys, false);
    // The copy is made before its record is read; it must still end up at its key's place,
    // whatever the mode asked for, and its children sorted too.
    for (TNodeAttachMode Mode : {amAddChildFirst, amAddChildLast, amInsertBefore}) {
        TCustomNode* Copy = Src->CopyTo(P, Dst->Root(), Mode, false);
        ASSERT_NE(Copy, nullptr);
        EXPECT_EQ(static_cast<TKeyNode*>(Copy)->Key, 5);
    }
    EXPECT_EQ(Dump(*Dst), "a,p(p6,p7),p(p6,p7),p(p6,p7),z");
    // Adds one more p and the node o, whose key 0 puts it in front of a. The loop after it removes
    // the nodes one at a time, so each removal must find its node among several with the key 5.
    Src->CopyAllToTree(Dst.get());
    EXPECT_EQ(Dump(*Dst), "o,a,p(p6,p7),p(p6,p7),p(p6,p7),p(p6,p7),z");
    while (Dst->GetFirst())
        Dst->DeleteNode(Dst->GetFirst());
}

// ---------------------------------------------------------------------------------------------
// Move

TEST(TreeMove, CanMoveAnswersInOrder)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "p(a,b(c)),q");
    Tree->CurrentClassID = 1;
    Tree->AddChild(nullptr, Tag("leaf"));
    // An empty name stands for an absent node and "R" for the root; the root cannot be looked up
    // by Find, which searches only the nodes below it.
    auto N = [&](const char* S) -> TCustomNode* {
        return !*S ? nullptr : std::string(S) == "R" ? Tree->Root() : Find(*Tree, S);
    };
    // The modes are numbers so that invalid ones fit in: 1 before, 2 after, 3 first child, 4 last
    // child; 0 and 5 are no places. When several refusals fit, the order of the checks decides:
    // moving q next to itself is "no change", and the root onto itself as well.
    struct {
        const char* Source;
        const char* Target;
        int Mode;
        TMoveResult Expected;
    } Cases[] = {
        {"", "q", 1, mrNoSource},
        {"q", "q", 1, mrNoChange},
        {"q", "", 0, mrNoMode},
        {"q", "p", 0, mrNoMode},
        {"q", "p", 5, mrNoMode},
        {"q", "leaf", 3, mrLeafTarget},
        {"q", "leaf", 4, mrLeafTarget},
        {"a", "p", 3, mrNoChange},  // already the first child
        {"b", "p", 4, mrNoChange},  // already the last child
        {"p", "c", 1, mrTargetInside},
        {"p", "b", 4, mrTargetInside},
        {"a", "b", 1, mrNoChange},  // already before
        {"b", "a", 2, mrNoChange},  // already after
        {"R", "p", 1, mrTargetInside},
        {"R", "R", 4, mrNoChange},
        {"a", "b", 2, mrDone},
        {"q", "leaf", 1, mrNoChange},  // already before
        {"p", "leaf", 1, mrDone},
        {"c", "", 4, mrDone},
        {"a", "p", 4, mrDone},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Tree->CanMove(N(Case.Source), N(Case.Target), TNodeAttachMode(Case.Mode)), Case.Expected)
            << Case.Source << ">" << Case.Target << " " << Case.Mode;
    // Inside one tree the root as source always has the target below it or is the target itself,
    // so the answer that a root cannot be moved shows only with a target in another tree.
    auto Other = TCustomTree::New();
    EXPECT_EQ(Tree->CanMove(Tree->Root(), Other->Root(), amAddChildLast), mrRootSource);
}

TEST(TreeMove, MovePlacesAndReports)
{
    struct {
        const char* Source;
        const char* Target;  // "" = absent
        TNodeAttachMode Mode;
        bool ChildrenOnly;
        const char* Expected;
        const char* Events;
    } Cases[] = {
        {"x", "y", amInsertAfter, false, "y,x,p(a,b,c),q", "moved:x change:6:x"},
        {"p", "", amInsertBefore, false, "p(a,b,c),x,y,q", "moved:p change:6:p"},
        {"p", "q", amAddChildLast, true, "x,y,p,q(a,b,c)", "moved:c change:6:c moved:b change:6:b moved:a change:6:a"},
        {"p", "q", amAddChildFirst, true, "x,y,p,q(a,b,c)", "moved:c change:6:c moved:b change:6:b moved:a change:6:a"},
        {"p", "x", amInsertAfter, true, "x,a,b,c,y,p,q", "moved:c change:6:c moved:b change:6:b moved:a change:6:a"},
        {"b", "q", amAddChildLast, false, "x,y,p(a,c),q(b)", "moved:b change:6:b"},
        {"q", "a", amInsertBefore, false, "x,y,p(q,a,b,c)", "moved:q change:6:q"},
        {"x", "", amAddChildLast, false, "y,p(a,b,c),q,x", "moved:x change:6:x"},
    };
    for (const auto& Case : Cases) {
        auto Tree = TKeyTree::New<TKeyTree>();
        Build(*Tree, "x,y,p(a,b,c),q");
        TEventLog Log;
        Log.Attach(*Tree);
        TCustomNode* Target = *Case.Target ? Find(*Tree, Case.Target) : nullptr;
        // When only the children are moved, they go from the last to the first. For x as target
        // with "after": x,c then x,b,c then x,a,b,c, so their order is kept although the events
        // read c, b, a.
        EXPECT_EQ(Tree->MoveTo(Find(*Tree, Case.Source), Target, Case.Mode, Case.ChildrenOnly), mrDone) << Case.Source;
        EXPECT_EQ(Dump(*Tree), Case.Expected) << Case.Source << ">" << Case.Target;
        EXPECT_EQ(Log.Text(), Case.Events) << Case.Source << ">" << Case.Target;
        // A move makes and deletes no nodes, and the events contain no "del". The deletion handler
        // is out of use during the move, so it has to be set again afterwards.
        EXPECT_EQ(Tree->Count(), 7);
        EXPECT_NE(Tree->OnDeletion, nullptr);  // given back
    }
}

TEST(TreeMove, MovesThatMustFailChangeNothing)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "p,q(a)");
    TEventLog Log;
    Log.Attach(*Tree);
    // The node p has no children, so moving only its children is answered with a result of its own
    // and not with success.
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "p"), Find(*Tree, "q"), amAddChildFirst, true), mrNothingToMove);
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "q"), Find(*Tree, "a"), amInsertAfter, false), mrTargetInside);
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "p"), Find(*Tree, "q"), TNodeAttachMode(6), false), mrNoMode);
    EXPECT_EQ(Tree->MoveTo(nullptr, nullptr, amAddChildLast, false), mrNoSource);
    EXPECT_EQ(Tree->MoveTo(Tree->Root(), Find(*Tree, "q"), amAddChildLast, true), mrTargetInside);
    // With an absent target the mode applies to the top level, where p is already the first node.
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "p"), nullptr, amAddChildFirst, false), mrNoChange);
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "p"), Find(*Tree, "q"), amInsertBefore, false), mrNoChange);
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "a"), Find(*Tree, "a"), amInsertBefore, false), mrNoChange);
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "a"), Find(*Tree, "p"), amNoWhere, false), mrNoMode);
    // Between trees: the root of a tree never moves, a leaf takes no children.
    auto Other = TCustomTree::New();
    Other->CurrentClassID = 1;
    TCustomNode* Leaf = Other->AddChild(nullptr, Tag("leaf"));
    TEventLog OtherLog;
    OtherLog.Attach(*Other, "other.");
    // The root stays refused even when only its children are asked for; inside its own tree the
    // same request failed above because the target lies below the root.
    EXPECT_EQ(Tree->MoveToTree(Tree->Root(), Other.get(), amAddChildLast, true), mrRootSource);
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "p"), Leaf, amAddChildLast, false), mrLeafTarget);
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "p"), Leaf, amAddChildFirst, true), mrLeafTarget);
    EXPECT_EQ(Dump(*Tree), "p,q(a)");
    EXPECT_EQ(Dump(*Other), "leaf");
    // A refused move must be decided before anything is unlinked, so neither tree reports an
    // event.
    EXPECT_TRUE(Log.Events.empty());
    EXPECT_TRUE(OtherLog.Events.empty());
}

TEST(TreeMove, VetoedItemsStay)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "p(a,b,c),q");
    Tree->OnAllowMove = [](TCustomTree*, TCustomNode* N, TCustomNode* T, TNodeAttachMode M, bool& Allow) {
        Allow = std::string(Name(N)) != "b";
    };
    // The answer is mrDone although b was refused and stays: a veto leaves out the one item, and
    // the move goes on with the others. The remaining c and a keep their order.
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "p"), Find(*Tree, "q"), amAddChildLast, true), mrDone);
    EXPECT_EQ(Dump(*Tree), "p(b),q(a,c)");
    EXPECT_EQ(Tree->Count(), 5);

    // Into another tree: the source tree asks, once per item, with the target and mode given.
    auto Other = TCustomTree::New();
    Build(*Other, "t");
    std::string Asked;
    Tree->OnAllowMove = [&](TCustomTree* Sender, TCustomNode* N, TCustomNode* T, TNodeAttachMode M, bool& Allow) {
        EXPECT_EQ(Sender, Tree.get());
        Asked += std::string(Name(N)) + ">" + Name(T) + std::to_string(int(M)) + " ";
        Allow = std::string(Name(N)) != "c";
    };
    // The question is asked for the last item first, and each time with the target as given, t,
    // even if other items have meanwhile been placed next to it. The 2 in the expected text is
    // amInsertAfter.
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "q"), Find(*Other, "t"), amInsertAfter, true), mrDone);
    EXPECT_EQ(Asked, "c>t2 a>t2 ");
    EXPECT_EQ(Dump(*Tree), "p(b),q(c)");
    EXPECT_EQ(Dump(*Other), "t,a");
    EXPECT_EQ(Tree->Count(), 4);
    EXPECT_EQ(Other->Count(), 2);
}

TEST(TreeMove, MoveInsideUpdateBlockKeepsHeldChange)
{
    auto Tree = TCustomTree::New();
    Build(*Tree, "p,q");
    TEventLog Log;
    Log.Attach(*Tree);
    Tree->BeginUpdate();
    Tree->AddChild(nullptr, Tag("r"));
    Tree->MoveTo(Find(*Tree, "p"), Find(*Tree, "q"), amInsertAfter, false);
    Tree->EndUpdate();
    // The move is reported at once, in spite of the open update block. The held report of the
    // added node comes at the end, still with its own kind 2, so the move was not merged into it.
    EXPECT_EQ(Log.Text(), "moved:p change:6:p change:2:r");
}

TEST(TreeMove, SortedDestinationsPlaceByOrder)
{
    auto Tree = TKeyTree::New<TKeyTree>();
    TKeyNode* P = AddKey(*Tree, nullptr, 1, "p");
    AddKey(*Tree, P, 2, "b");
    AddKey(*Tree, P, 4, "d");
    TKeyNode* C = AddKey(*Tree, nullptr, 3, "c");
    Tree->SetSort(&CompareKeys, false);
    // "Before b" would break the order: the sorted list decides.
    EXPECT_EQ(Tree->MoveTo(C, Find(*Tree, "b"), amInsertBefore, false), mrDone);
    // The move names b only to say which list: c has key 3 and lands between b(2) and d(4).
    EXPECT_EQ(Dump(*Tree), "p(b,c,d)");
    TKeyNode* A = AddKey(*Tree, nullptr, 0, "a");
    // Asked to go after d, a goes to the front with its key 0. The deletions afterwards check that
    // nodes moved into a sorted list are found there and removed.
    EXPECT_EQ(Tree->MoveTo(A, Find(*Tree, "d"), amInsertAfter, false), mrDone);
    EXPECT_EQ(Dump(*Tree), "p(a,b,c,d)");
    for (const char* N : {"a", "b", "c", "d"})
        Tree->DeleteNode(Find(*Tree, N));
    EXPECT_EQ(Dump(*Tree), "p");
}

TEST(TreeMove, CrossTreeMoveHandsNodesToDestination)
{
    auto Src = TKeyTree::New<TKeyTree>();
    auto Dst = TKeyTree::New<TKeyTree>();
    TKeyNode* P = AddKey(*Src, nullptr, 5, "p");
    AddKey(*Src, P, 2, "b");
    AddKey(*Src, P, 1, "a");
    AddKey(*Src, nullptr, 1, "s");
    AddKey(*Dst, nullptr, 9, "z");
    AddKey(*Dst, nullptr, 1, "y");
    Dst->SetSort(&CompareKeys, false);
    TEventLog Log;
    Log.Attach(*Src, "src.");
    Log.Attach(*Dst, "dst.");
    // The node p arrives with key 5 between y(1) and z(9), and its children, which came unsorted
    // as b(2), a(1), are put in order as well. The nodes themselves change hands; P stays valid.
    EXPECT_EQ(Src->MoveToTree(P, Dst.get(), amAddChildFirst, false), mrDone);
    // Placed by the destination's order, and its subtree re-sorted by it.
    EXPECT_EQ(Dump(*Dst), "y,p(a,b),z");
    EXPECT_EQ(Dump(*Src), "s");
    EXPECT_EQ(P->Tree(), Dst.get());
    EXPECT_EQ(Src->Count(), 1);
    EXPECT_EQ(Dst->Count(), 5);
    // The move is reported by the tree that gave the node away, once and for the top node; the
    // destination stays silent.
    EXPECT_EQ(Log.Text(), "src.moved:p src.change:6:p");
    // With the source tree gone, the moved nodes report to the destination only.
    Src.reset();
    Log.Events.clear();
    Dst->DeleteNode(Find(*Dst, "p"));
    EXPECT_EQ(Log.Text(), "dst.change:3:b dst.del:b dst.change:3:a dst.del:a dst.change:3:p dst.del:p");
    // The destination goes on sorting after the move, including the child list of a container made
    // now: q1 comes before q2.
    TKeyNode* Q = AddKey(*Dst, nullptr, 3, "q");
    AddKey(*Dst, Q, 2, "q2");
    AddKey(*Dst, Q, 1, "q1");
    EXPECT_EQ(Dump(*Dst), "y,q(q1,q2),z");
}

TEST(TreeMove, HandlersMeetTheTreeAsMovedSoFar)
{
    // A view that refreshes on every move walks the tree from its handlers: each sees the items
    // moved so far in place and the rest still at home, never an empty slot or a stale cache.
    auto Tree = TCustomTree::New();
    Build(*Tree, "p(a,b,c),q");
    TCustomNode *P = Find(*Tree, "p"), *Q = Find(*Tree, "q");
    Tree->AddChild(nullptr, Tag("r"));  // the cache is stale when the move starts
    std::vector<std::string> Seen;
    // Count and Nodes are called from inside the handler, so the flat index is rebuilt in the
    // middle of a move. It must show the present state now and be marked stale again before the
    // next item.
    auto Walk = [&](TCustomTree* T) {
        std::string S;
        for (int I = 0; I < T->Count(); ++I)
            S += Name(T->Nodes(I));
        Seen.push_back(S);
    };
    Tree->OnNodeMoved = [&](TCustomTree* T, TCustomNode*) { Walk(T); };
    Tree->OnChange = [&](TCustomTree* T, TCustomNode*, TTreeChangeKind) { Walk(T); };
    EXPECT_EQ(Tree->MoveTo(P, Q, amAddChildLast, true), mrDone);
    // Each item gives two equal entries, one from OnNodeMoved and one from OnChange. After c has
    // moved the tree is p(a,b),q(c),r, read in pre-order as "pabqcr"; then b gives "paqbcr" and a
    // gives "pqabcr".
    EXPECT_EQ(Seen, (std::vector<std::string>{"pabqcr", "pabqcr", "paqbcr", "paqbcr", "pqabcr", "pqabcr"}));
    Seen.clear();
    EXPECT_EQ(Tree->MoveTo(Find(*Tree, "r"), P, amInsertBefore, false), mrDone);
    EXPECT_EQ(Seen, (std::vector<std::string>{"rpqabc", "rpqabc"}));
}

}  // namespace

TEST(TreeSort, SortedLoadIsNearLinearInAnyKeyOrder)
{
    // Each key that arrived below all others once went to the front of the list's vector, so a
    // descending stream took quadratic time (seconds here where an ascending one takes a
    // fraction of one).
    const int Count = 100000;
    auto LoadSeconds = [Count](bool Descending) {
        auto Tree = TKeyTree::New<TKeyTree>();
        // The keys are all different, 0 to 99,999 or 100,000 down to 1, so the check after the
        // load can demand a strictly rising order.
        for (int I = 0; I < Count; ++I)
            static_cast<TKeyNode*>(Tree->AddChild(nullptr))->Key = Descending ? Count - I : I;
        const QByteArray Bytes = SaveBytes(*Tree);
        auto Loaded = TKeyTree::New<TKeyTree>();
        // The compare is set before loading, so the nodes have to be brought into order during the
        // load. The saving tree has no sort and writes them in the order they were added.
        Loaded->SetSort(&CompareKeys, false);
        QElapsedTimer Timer;
        Timer.start();
        LoadBytes(*Loaded, Bytes);
        const double Seconds = Timer.nsecsElapsed() / 1e9;
        EXPECT_EQ(Loaded->Count(), Count);
        for (int I = 1; I < Loaded->TopCount(); ++I)
            EXPECT_LT(static_cast<TKeyNode*>(Loaded->Root()->Children(I - 1))->Key,
                      static_cast<TKeyNode*>(Loaded->Root()->Children(I))->Key);
        return Seconds;
    };
    // The ascending load serves as the yardstick: at 0.2 s for it, the descending one may take 5 *
    // 0.2 + 1.0 = 2 s.
    const auto [Ascending, Descending] = BetterOfTwoRoundsInTurn(LoadSeconds);
    // Quadratic time is many times the ascending load; the margin leaves room for a machine that
    // is busy with other work during one of the rounds.
    EXPECT_LT(Descending, 5 * Ascending + 1.0) << Ascending << " s ascending";
}
