#include "bookmarks/BrowserGroups.h"

#include "support/GroupTrees.h"
#include "support/StoreTesting.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FakePage : public TBrowserSitePage {
public:
    QString URL;
    QString LocationURL() const override { return URL; }
};

std::unique_ptr<TBrowserGroupTree> NewTree()
{
    return TCustomTree::New<TBrowserGroupTree>();
}


QByteArray SaveXML(TBrowserGroupTree* T)
{
    return SavedBytes([&](TStream* S) { T->SaveToXMLStream(S); });
}

std::unique_ptr<TBrowserGroupTree> LoadXML(const QByteArray& Bytes)
{
    auto T = NewTree();
    TMemoryStream S(Bytes);
    T->LoadFromXMLStream(&S);
    return T;
}

// One line per node: level, class ID, title and location.
QStringList Dump(TBrowserGroupTree* T)
{
    QStringList R;
    for (int I = 0; I < T->Count(); ++I) {
        auto* N = static_cast<TBrowserGroupNode*>(T->GetNode(I));
        QString L = QString::number(N->Level()) + u' ' + QString::number(N->GetClassID()) + u' ' + N->Title;
        if (auto* S = dynamic_cast<TBrowserSiteNode*>(N))
            L += u" @" + S->GetLocation();
        R << L;
    }
    return R;
}

const QString GoldenGroups = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n"
    "<document>\r\n"
    "  <group>\r\n"
    "  <title>G1 &lt;1&gt;</title>\r\n"
    "    <site location=\"http://a/?x=1&amp;y=&quot;2&quot;\">\r\n"
    "      <title>S1</title>\r\n"
    "    </site>\r\n"
    "    <site />\r\n"
    "    <site location=\"http://only/\" />\r\n"
    "  </group>\r\n"
    "  <group />\r\n"
    "  <site location=\"http://t/\">\r\n"
    "  <title>トップ</title>\r\n"
    "  </site>\r\n"
    "  <group>\r\n"
    "  <title>A&amp;B</title>\r\n"
    "  </group>\r\n"
    "</document>\r\n");

std::unique_ptr<TBrowserGroupTree> GoldenTree()
{
    auto T = NewTree();
    TBrowserGroupNode* G1 = AddGroupNode(T.get(), nullptr, 0, u"G1 <1>"_qs);
    AddSiteNode(T.get(), G1, u"S1"_qs, u"http://a/?x=1&y=\"2\""_qs);
    AddSiteNode(T.get(), G1, QString(), QString());
    AddSiteNode(T.get(), G1, QString(), u"http://only/"_qs);
    AddGroupNode(T.get(), nullptr, 0, QString());
    AddSiteNode(T.get(), nullptr, u"トップ"_qs, u"http://t/"_qs);
    // A title holding entity text is stored as the plain character.
    AddGroupNode(T.get(), nullptr, 0, u"A&amp;B"_qs);
    T->AddFactoryNode();
    return T;
}

}  // namespace

TEST(GroupsXml, SavesTheGoldenFormWithoutThePlaceholder)
{
    auto T = GoldenTree();
    TBrowserGroupFactoryNode* Factory = T->FactoryNode();
    ASSERT_NE(Factory, nullptr);
    EXPECT_EQ(SaveXML(T.get()).toHex(), Utf16File(GoldenGroups).toHex());
    // Still attached, still last.
    EXPECT_EQ(T->Root()->Children(T->Root()->ChildCount() - 1), Factory);
    EXPECT_EQ(Factory->Title, u"グループの作成"_qs);

    auto Again = LoadXML(Utf16File(GoldenGroups));
    EXPECT_EQ(Dump(Again.get()), (QStringList{u"0 0 G1 <1>"_qs, u"1 1 S1 @http://a/?x=1&y=\"2\""_qs, u"1 1  @"_qs,
                                              u"1 1  @http://only/"_qs, u"0 0 "_qs, u"0 1 トップ @http://t/"_qs,
                                              u"0 0 A&B"_qs}));
    EXPECT_EQ(Again->FactoryNode(), nullptr);
    EXPECT_EQ(SaveXML(Again.get()).toHex(), Utf16File(GoldenGroups).toHex());
}

// Unknown elements are skipped with everything inside them; a file without a document element
// leaves the tree empty, and is kept as .bad before it is replaced.
TEST(GroupsXml, ReadsTolerantlyAndKeepsAnUnreadableFile)
{
    auto T = LoadXML(Utf16File(u"<?xml version=\"1.0\"?><document><junk><group><title>hidden</title></group></junk>"
                               "<group><title>kept</title><other/><site location=\"x&amp;y\"/></group></document>"_qs));
    EXPECT_EQ(Dump(T.get()), (QStringList{u"0 0 kept"_qs, u"1 1  @x&y"_qs}));

    QTemporaryDir Dir;
    const QString Name = Dir.filePath(u"Groups.xml"_qs);
    const QByteArray Foreign = Utf16File(u"<items><group><title>g</title></group></items>"_qs);
    ASSERT_TRUE(WriteFileBytes(Name, Foreign));
    EXPECT_FALSE(T->Load(Name));
    EXPECT_EQ(T->Count(), 0);
    EXPECT_TRUE(T->StoreFile().Damaged());
    T->AddGroup(u"new"_qs);
    T->Save(Name);
    EXPECT_EQ(ReadFileBytes(Name + u".bad"_qs), Foreign);
    EXPECT_TRUE(T->Load(Name));
    EXPECT_EQ(Dump(T.get()), QStringList{u"0 0 new"_qs});
}

TEST(GroupTree, AddGroupNumbersRepeatedNamesBeforeThePlaceholder)
{
    auto T = NewTree();
    T->AddFactoryNode();
    T->AddFactoryNode();  // once only
    for (int I = 0; I < 3; ++I)
        T->AddGroup(u"新規グループ"_qs);
    EXPECT_EQ(T->AddGroup(QString())->Title, u" (2)"_qs);
    EXPECT_EQ(Dump(T.get()), (QStringList{u"0 0 新規グループ"_qs, u"0 0 新規グループ (2)"_qs, u"0 0 新規グループ (3)"_qs,
                                          u"0 0  (2)"_qs, u"0 2 グループの作成"_qs}));
}

// Clear and a load keep the placeholder object detached; AttachFactoryNode puts it back last.
// A placeholder that is deleted is forgotten.
TEST(GroupTree, ThePlaceholderSurvivesClearAndLoad)
{
    auto T = GoldenTree();
    TBrowserGroupFactoryNode* Factory = T->FactoryNode();
    T->Clear();
    EXPECT_EQ(T->Count(), 0);
    EXPECT_EQ(T->FactoryNode(), Factory);
    EXPECT_FALSE(T->FactoryNodeAttached());

    T->AttachFactoryNode();
    TMemoryStream S(Utf16File(GoldenGroups));
    T->LoadFromXMLStream(&S);
    EXPECT_EQ(T->FactoryNode(), Factory);
    EXPECT_FALSE(T->FactoryNodeAttached());
    T->AttachFactoryNode();
    T->AttachFactoryNode();
    EXPECT_EQ(T->Root()->ChildCount(), 5);
    EXPECT_EQ(T->Root()->Children(4), Factory);
    EXPECT_TRUE(T->DetachFactoryNode());
    EXPECT_FALSE(T->DetachFactoryNode());
    T->AttachFactoryNode();

    T->DeleteNode(Factory);
    EXPECT_EQ(T->FactoryNode(), nullptr);
    T->AddFactoryNode();
    EXPECT_NE(T->FactoryNode(), nullptr);
}

// A site bound to a page that has navigated elsewhere is written and copied with the page's
// current address; the binary payload keeps the Location field.
TEST(GroupTree, BoundSiteUsesThePagesCurrentAddress)
{
    auto T = NewTree();
    TBrowserGroupNode* G = T->AddGroup(u"標準"_qs);
    TBrowserSiteNode* S = AddSiteNode(T.get(), G, u"page"_qs, u"http://opened/"_qs);
    FakePage Page;
    Page.URL = u"http://navigated/?a&b"_qs;
    S->Browser = &Page;
    EXPECT_TRUE(Utf16Text(SaveXML(T.get())).contains(u"<site location=\"http://navigated/?a&amp;b\">"_qs));

    auto Copy = NewTree();
    TBrowserSiteNode* C = AddSiteNode(Copy.get(), nullptr, QString(), QString());
    C->Assign(S);
    EXPECT_EQ(C->Location, u"http://navigated/?a&b"_qs);
    EXPECT_EQ(C->Title, u"page"_qs);
    EXPECT_EQ(C->Browser, nullptr);

    TMemoryStream Bin;
    T->SaveToStream(&Bin);
    Bin.SetPosition(0);
    auto Loaded = NewTree();
    Loaded->LoadFromStream(&Bin);
    EXPECT_EQ(Dump(Loaded.get()), (QStringList{u"0 0 標準"_qs, u"1 1 page @http://opened/"_qs}));
}

TEST(GroupTree, UnknownClassIDIsRefused)
{
    auto T = NewTree();
    T->CurrentClassID = 7;
    try {
        T->TCustomTree::AddChild(nullptr);
        FAIL() << "no error";
    } catch (const EBrowserGroupTree& E) {
        EXPECT_TRUE(E.Message().contains(u"NodeFactory"_qs));
        EXPECT_TRUE(E.Message().contains(u"未知のクラスID"_qs));
        EXPECT_TRUE(E.Message().contains(u"7"_qs));
    }
}
