#include "bookmarks/BookmarkTrees.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvDateTime.h"
#include "RUV/RuvHTTP.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

class TokyoZone : public TimeZoneSource {
public:
    QTimeZone Zone() const override { return QTimeZone(QByteArrayLiteral("Asia/Tokyo")); }
};

struct ZoneScope {
    ZoneScope() : Old(SetTimeZoneSource(std::make_unique<TokyoZone>())) {}
    ~ZoneScope() { SetTimeZoneSource(std::move(Old)); }
    std::unique_ptr<TimeZoneSource> Old;
};

std::unique_ptr<TBookmarkMenuTree> NewTree()
{
    return TCustomTree::New<TBookmarkMenuTree>();
}

QByteArray SaveXML(TBookmarkMenuTree* T)
{
    TMemoryStream S;
    T->SaveToXMLStream(&S);
    return S.Bytes();
}

// The file as text, checked to be UTF-16LE behind a BOM.
QString AsText(const QByteArray& Bytes)
{
    EXPECT_TRUE(Bytes.startsWith("\xFF\xFE"));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
}

// A saved file as text, UTF-16LE behind a BOM or UTF-8.
QString FileText(const QByteArray& Bytes)
{
    return Bytes.startsWith("\xFF\xFE") ? AsText(Bytes) : QString::fromUtf8(Bytes);
}

std::unique_ptr<TBookmarkMenuTree> LoadXML(const QByteArray& Bytes)
{
    auto T = NewTree();
    TMemoryStream S(Bytes);
    T->LoadFromXMLStream(&S);
    return T;
}

const QString Header = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"xbel-1.0.xsl\"?>\r\n"
    "<!-- <?xml-stylesheet type=\"text/xsl\" href=\"basic_xbel.xsl\"?> -->\r\n"
    "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
    "\"http://www.python.org/topics/xml/dtds/xbel-1.0.dtd\">\r\n");

const QByteArray& SmallIcon()
{
    static const QByteArray Icon = QByteArray::fromHex("000001000100010100000100200004000000160000000a0b0c0d");
    return Icon;
}

// A tree with every node kind and every written field.
std::unique_ptr<TBookmarkMenuTree> FullFixture()
{
    auto T = NewTree();
    TBookmarkRootNode* R = T->GetRootNode();
    TKeywordNode* K = R->KeywordTree()->AddKeyword(nullptr);
    K->SetKeyword(QStringLiteral("旅行"));
    TKeywordNode* K2 = R->KeywordTree()->AddKeyword(K);
    K2->SetKeyword(QStringLiteral("A&B \"<x>\""));
    auto* F = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
    F->SetCaption(QStringLiteral("フォルダ & <1>"));
    F->Desc = QStringLiteral("説明");
    F->UseOptions = true;
    F->Securities = SecurityBit(bsScript) | SecurityBit(bsDownloadImage);
    F->AutoUpdateInterval = 15;
    F->Keywords = {0};
    F->BgColor = 0x00332211;
    F->Added = EncodeDate(2004, 5, 1) + EncodeTime(1, 2, 3, 0);
    auto* Closed = static_cast<TBookmarkFolderNode*>(T->AddNode(F, amAddChildLast, ntFolder));
    Closed->Expanded = false;
    Closed->Added = 0;
    Closed->SetCaption(QString());
    auto* I = static_cast<TBookmarkItemNode*>(T->AddNode(F, amAddChildLast, ntItem));
    I->SetCaption(QStringLiteral("日本語のページ"));
    I->Href = QStringLiteral("http://a.example/?x=1&y=2");
    I->Added = EncodeDate(2004, 5, 6) + EncodeTime(7, 8, 9, 0);
    I->Modified = I->Added + 1;
    I->Keywords = {0, 1};
    I->VisitCount = 3;
    I->NavigateLock = true;
    I->GetIcon()->LoadFromBytes(SmallIcon());
    T->AddNode(F, amAddChildLast, ntSeparator);
    auto* A1 = static_cast<TBookmarkAliasNode*>(T->AddNode(nullptr, amAddChildLast, ntAlias));
    auto* A2 = static_cast<TBookmarkAliasNode*>(T->AddNode(nullptr, amAddChildLast, ntAlias));
    A1->Bind(I);
    A2->Bind(I);
    auto* Plain = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
    Plain->SetCaption(QStringLiteral("plain"));
    Plain->Href = QStringLiteral("http://b.example/");
    Plain->Added = 0;
    R->SetSpecialFolder(2, F);
    return T;
}

}  // namespace

TEST(BookmarkXBELWrite, NewTreeIsByteExact)
{
    auto T = NewTree();
    const QString Want = Header + QStringLiteral(
        "<xbel version=\"1.0\">\r\n"
        "  <title>新規ブックマーク</title>\r\n"
        "  <info>\r\n"
        "    <metadata owner=\"http://wendlarix.quendrel.example/folder/info/1.0/\"\r\n"
        "      menuHeader=\"1\" newItemHeader=\"1\" toolbar=\"1\" />\r\n"
        "  </info>\r\n"
        "</xbel>\r\n");
    EXPECT_EQ(AsText(SaveXML(T.get())), Want);
}

TEST(BookmarkXBELWrite, EveryNodeKindIsByteExact)
{
    ZoneScope Zone;
    auto T = FullFixture();
    const QString Want = Header + QStringLiteral(
        "<xbel version=\"1.0\">\r\n"
        "  <title>新規ブックマーク</title>\r\n"
        "  <info>\r\n"
        "    <metadata owner=\"http://wendlarix.quendrel.example/folder/info/1.0/\"\r\n"
        "      menuHeader=\"1\" newItemHeader=\"1\" />\r\n"
        "  </info>\r\n"
        "  <info>\r\n"
        "    <metadata owner=\"http://keywords.quendrel.example/bookmark/1.0/\"\r\n"
        "      keywords=\"旅行:0\r\n\tA&amp;B &quot;&lt;x&gt;&quot;:1\r\n\" />\r\n"
        "  </info>\r\n"
        "  <folder folded=\"no\" added=\"2004-05-01T01:02:03+0900\">\r\n"
        "    <title>フォルダ &amp; &lt;1&gt;</title>\r\n"
        "    <desc>説明</desc>\r\n"
        "    <info>\r\n"
        "      <metadata owner=\"http://wendlarix.quendrel.example/folder/info/1.0/\"\r\n"
        "        toolbar=\"1\" useOptions=\"1\" securities=\"S---I--\" autoUpdateInterval=\"15\" keywords=\"0\" bgColor=\"#112233\" />\r\n"
        "    </info>\r\n"
        "    <folder />\r\n"
        "    <bookmark href=\"http://a.example/?x=1&amp;y=2\" id=\"1\" added=\"2004-05-06T07:08:09+0900\" modified=\"2004-05-07T07:08:09+0900\">\r\n"
        "      <title>日本語のページ</title>\r\n"
        "      <info>\r\n"
        "        <metadata owner=\"http://wendlarix.quendrel.example/bookmark/info/1.0/\"\r\n"
        "          keywords=\"0, 1\" visitCount=\"3\" navigateLock=\"1\" icon=\"data:image/x-icon;base64,AAABAAEAAQEAAAEAIAAEAAAAFgAAAAoLDA0=\" />\r\n"
        "      </info>\r\n"
        "    </bookmark>\r\n"
        "    <separator />\r\n"
        "  </folder>\r\n"
        "  <item>\r\n"
        "    <title>日本語のページ</title>\r\n"
        "    <info>\r\n"
        "      <metadata owner=\"http://wendlarix.quendrel.example/bookmark/info/1.0/\"\r\n"
        "        targetId=\"1\" />\r\n"
        "    </info>\r\n"
        "  </item>\r\n"
        "  <item>\r\n"
        "    <title>日本語のページ</title>\r\n"
        "    <info>\r\n"
        "      <metadata owner=\"http://wendlarix.quendrel.example/bookmark/info/1.0/\"\r\n"
        "        targetId=\"1\" />\r\n"
        "    </info>\r\n"
        "  </item>\r\n"
        "  <bookmark href=\"http://b.example/\">\r\n"
        "    <title>plain</title>\r\n"
        "  </bookmark>\r\n"
        "</xbel>\r\n");
    EXPECT_EQ(AsText(SaveXML(T.get())), Want);
}

TEST(BookmarkXBELRoundTrip, EveryNodeKindSurvivesAndTheSecondSaveIsEqual)
{
    ZoneScope Zone;
    auto T = FullFixture();
    const QByteArray First = SaveXML(T.get());
    auto U = LoadXML(First);
    const QByteArray Second = SaveXML(U.get());
    // Nothing is added on the way: no date for the bookmark that had none, the folder's kept.
    EXPECT_EQ(AsText(Second), AsText(First));
    auto V = LoadXML(Second);
    EXPECT_EQ(SaveXML(V.get()), Second);

    ASSERT_EQ(V->Count(), 7);
    auto* F = static_cast<TBookmarkFolderNode*>(V->GetNode(0));
    EXPECT_EQ(F->GetCaption(), QStringLiteral("フォルダ & <1>"));
    EXPECT_EQ(F->Added, EncodeDate(2004, 5, 1) + EncodeTime(1, 2, 3, 0));
    EXPECT_EQ(V->GetBookmarkNode(1)->Added, 0);
    EXPECT_EQ(V->GetBookmarkNode(6)->Added, 0);
    EXPECT_EQ(V->GetRootNode()->GetSpecialFolder(2), F);
    EXPECT_FALSE(static_cast<TBookmarkFolderNode*>(V->GetNode(1))->Expanded);
    auto* I = static_cast<TBookmarkItemNode*>(V->GetNode(2));
    EXPECT_EQ(I->Href, QStringLiteral("http://a.example/?x=1&y=2"));
    EXPECT_TRUE(I->HasIcon());
    EXPECT_EQ(I->GetIcon()->Bytes(), SmallIcon());
    // Both aliases of the bookmark stay bound to it, twice over.
    auto* A1 = static_cast<TBookmarkAliasNode*>(V->GetNode(4));
    auto* A2 = static_cast<TBookmarkAliasNode*>(V->GetNode(5));
    EXPECT_EQ(A1->Target(), I);
    EXPECT_EQ(A2->Target(), I);
    EXPECT_EQ(A1->TargetId, I->Id);
    EXPECT_EQ(V->GetRootNode()->KeywordTree()->GetKeywordsText(I->Keywords),
              QStringLiteral("旅行, A&B \"<x>\""));
}

TEST(BookmarkXBELRoundTrip, SavedFileIsEqualOnTheSecondSave)
{
    ZoneScope Zone;
    QTemporaryDir Dir;
    const QString A = Dir.filePath(QStringLiteral("a.xml")), B = Dir.filePath(QStringLiteral("b.xml"));
    auto Fixture = FullFixture();
    static_cast<TBookmarkItemNode*>(Fixture->GetNode(6))->Added = 40000;
    Fixture->SaveToXMLFile(A);
    auto T = NewTree();
    T->LoadFromXMLFile(A);
    T->SaveToXMLFile(B);
    QFile FA(A), FB(B);
    ASSERT_TRUE(FA.open(QIODevice::ReadOnly) && FB.open(QIODevice::ReadOnly));
    EXPECT_EQ(FA.readAll(), FB.readAll());
}

TEST(BookmarkXBELRead, EntitiesAreDecodedExactlyOnce)
{
    // Written by hand: a title holding the text "&lt;DVD版>" literally.
    const QString Doc = QStringLiteral(
        "<xbel version=\"1.0\"><bookmark href=\"http://x.example/?a=1&amp;b=2\">"
        "<title>&amp;lt;DVD版&gt;</title></bookmark></xbel>");
    auto T = LoadXML(Doc.toUtf8());
    ASSERT_EQ(T->Count(), 1);
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(T->GetNode(0))->Href, QStringLiteral("http://x.example/?a=1&b=2"));
    ASSERT_EQ(DecodeHTMLEntities(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
    EXPECT_EQ(T->GetNode(0)->ClassName(), QStringLiteral("TBookmarkItemNode"));
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(T->GetNode(0))->GetCaption(), QStringLiteral("&lt;DVD版>"));
    // and it survives a save and a load
    auto U = LoadXML(SaveXML(T.get()));
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(U->GetNode(0))->GetCaption(), QStringLiteral("&lt;DVD版>"));
}

TEST(BookmarkXBELRead, FieldRules)
{
    ZoneScope Zone;
    const QString Folder = QStringLiteral("http://wendlarix.quendrel.example/folder/info/1.0/");
    const QString Doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
        "<folder folded=\"yes\"><title>y</title></folder>\n"
        "<folder><title>none</title></folder>\n"
        "<bookmark href=\"http://d.example/\" id=\"abc\" added=\"not a date\" modified=\"2004-05-06T07:08:09+0900\">"
        "<title>bad date</title><info><metadata owner=\"%1\" useOptions=\"1\" navigateLock=\"1\" visitCount=\"5\" "
        "bgColor=\"#FF0000\" icon=\"data:image/x-icon;BASE64,AAABAAEAAQEAAAEAIAAEAAAAFgAAAAoLDA0=\"/></info></bookmark>\n"
        "<bookmark href=\"http://e.example/\"><info><metadata owner=\"http://wendlarix.quendrel.example/bookmark/info/1.0/\" "
        "icon=\"data:image/x-icon;BASE64,AAABAAEAAQEAAAEAIAAEAAAAFgAAAAoLDA0=\" visitCount=\"5\"/></info></bookmark>\n"
        "<bookmark href=\"http://f.example/\"><info><metadata owner=\"http://wendlarix.quendrel.example/bookmark/info/1.0/\" "
        "icon=\"data:image/x-icon,AAAB\"/></info></bookmark>\n"
        "</xbel>\n").arg(Folder);
    auto T = LoadXML(Doc.toUtf8());
    ASSERT_EQ(T->Count(), 5);
    EXPECT_FALSE(static_cast<TBookmarkFolderNode*>(T->GetNode(0))->Expanded);
    EXPECT_FALSE(static_cast<TBookmarkFolderNode*>(T->GetNode(1))->Expanded);
    auto* D = static_cast<TBookmarkItemNode*>(T->GetNode(2));
    EXPECT_EQ(D->Id, 0);  // not a number, and no alias refers to it
    EXPECT_EQ(D->Added, 0);  // unreadable: none, and the load went on
    EXPECT_EQ(DateTimeToISOText(idkISO8601, D->Modified), QStringLiteral("2004-05-06T07:08:09+0900"));
    EXPECT_TRUE(D->UseOptions);
    EXPECT_TRUE(D->NavigateLock);
    EXPECT_EQ(D->VisitCount, 0);           // folder owner: no bookmark-only fields
    EXPECT_FALSE(D->HasIcon());
    EXPECT_EQ(D->BgColor, clWindowColor);
    auto* E = static_cast<TBookmarkItemNode*>(T->GetNode(3));
    EXPECT_TRUE(E->HasIcon());  // the encoding is compared in lower case
    EXPECT_EQ(E->VisitCount, 5);
    EXPECT_EQ(E->GetCaption(), QString());
    EXPECT_FALSE(static_cast<TBookmarkItemNode*>(T->GetNode(4))->HasIcon());
    // No menuHeader anywhere: every special folder is the whole tree.
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(0), nullptr);
}

TEST(BookmarkXBELRead, FileWithoutXbelIsRefusedAndTheTreeKept)
{
    auto T = NewTree();
    T->AddNode(nullptr, amAddChildLast, ntItem);
    TMemoryStream S(QByteArrayLiteral("<html><body>not bookmarks</body></html>"));
    EXPECT_THROW(T->LoadFromXMLStream(&S), EBookmarkMenuTree);
    EXPECT_EQ(T->Count(), 1);
}

// A file cut short (a crash or a full disk while another program wrote it) would load as the
// part before the cut, and the next save would write that part over the whole file: it is
// refused like a file without a root, and the tree stays as it was.
TEST(BookmarkXBELRead, TruncatedFileIsRefusedAndTheTreeKept)
{
    QFile F(QStringLiteral(WLX_FIXTURES "/other-utf8.xbel"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Whole = F.readAll();
    // The file is cut right after the first occurrence of each text.
    const char* const Cuts[] = {
        "<xbel",               // inside the root's start tag
        "<title>Exported",     // inside the root's title
        "<title>Programming",  // inside a folder's title
        "<bookmark:icon",      // inside foreign metadata
        "guides</desc>",       // between a bookmark's content elements
        "</bookmark>",         // right after a bookmark
        "<separator/>",        // in the last folder, after its last child
        "<separator/>\n  </folder>\n",  // the whole body, but the root is never closed
    };
    for (const char* After : Cuts) {
        const qsizetype At = Whole.indexOf(After);
        ASSERT_GE(At, 0) << After;
        const QByteArray Cut = Whole.left(At + qsizetype(qstrlen(After)));
        auto T = NewTree();
        T->AddNode(nullptr, amAddChildLast, ntItem)->SetCaption(QStringLiteral("kept"));
        TMemoryStream S(Cut);
        EXPECT_THROW(T->LoadFromXMLStream(&S), EBookmarkMenuTree) << After;
        ASSERT_EQ(T->Count(), 1) << After;
        EXPECT_EQ(T->GetFirstNode()->GetCaption(), QStringLiteral("kept")) << After;
    }
    // The whole file still loads.
    auto T = NewTree();
    TMemoryStream S(Whole);
    T->LoadFromXMLStream(&S);
    EXPECT_EQ(T->Count(), 7);
}

// Files written by other programs, made by hand after the XBEL 1.0 DTD.
TEST(BookmarkXBELRead, RealWorldFiles)
{
    struct Case {
        const char* Name;
        int Nodes;
        QStringList Titles;  // every folder and bookmark title, in pre-order
        int Skipped;
        QStringList RootKeeps;  // other vocabularies' elements on the root, as markup
    };
    const Case Cases[] = {
        {"other-utf8.xbel", 7,
         {QStringLiteral("Programming"), QStringLiteral("C++ & Qt"), QStringLiteral("Qt docs"),
          QStringLiteral("一丁目"), QStringLiteral("News"), QStringLiteral("Ünïcödé — “quotes”")},
         0, {}},
        // Its alias element stands for the bookmark it names; the unknown element is kept, to
        // be written back.
        {"other-nested.xbel", 7,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("deep"),
          QStringLiteral("top")},
         0, {QStringLiteral("<newfeature value=\"kept in the log\" />")}},
    };
    for (const Case& C : Cases) {
        auto T = NewTree();
        T->LoadFromXMLFile(QStringLiteral(WLX_FIXTURES "/") + QLatin1String(C.Name));
        EXPECT_EQ(T->Count(), C.Nodes) << C.Name;
        QStringList Titles;
        for (TBaseBookmarkNode* N = T->GetFirstNode(); N; N = T->GetNextNode(N))
            if (N->GetNodeType() == ntFolder || N->GetNodeType() == ntItem)
                Titles << N->GetCaption();
        EXPECT_EQ(Titles, C.Titles) << C.Name;
        EXPECT_EQ(T->SkippedElements(), C.Skipped) << C.Name << " " << T->LoadLog().join(u'|').toStdString();
        EXPECT_EQ(T->GetRootNode()->ForeignElements, C.RootKeeps) << C.Name;
    }
}

TEST(BookmarkXBELRead, RealWorldFieldsAndAddresses)
{
    auto T = NewTree();
    T->LoadFromXMLFile(QStringLiteral(WLX_FIXTURES "/other-utf8.xbel"));
    ASSERT_EQ(T->Count(), 7);
    auto* Qt = static_cast<TBookmarkItemNode*>(T->GetNode(2));
    EXPECT_EQ(Qt->Href, QStringLiteral("https://doc.qt.io/qt-6/?a=1&b=2"));
    EXPECT_EQ(Qt->Desc, QStringLiteral("The reference & guides"));
    EXPECT_EQ(Qt->VisitCount, 0);
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(T->GetNode(3))->Href, QStringLiteral("http://例え.jp/一"));
    EXPECT_TRUE(static_cast<TBookmarkFolderNode*>(T->GetNode(0))->Expanded);
    EXPECT_FALSE(static_cast<TBookmarkFolderNode*>(T->GetNode(4))->Expanded);
}

// The load builds the tree while it reads: a document that breaks off after many bookmarks
// must still leave the old tree whole, with its special folders, keywords and load log.
TEST(BookmarkXBELRead, DocumentBrokenOffLateLeavesTheTreeAsItWas)
{
    const QString Owner = QStringLiteral("http://wendlarix.quendrel.example/folder/info/1.0/");
    auto T = LoadXML(QStringLiteral("<xbel version=\"1.0\"><info><metadata owner=\"http://keywords.quendrel.example/bookmark/1.0/\" "
                                    "keywords=\"kw:0&#13;&#10;\"/></info>"
                                    "<folder><title>old</title><info><metadata owner=\"%1\" toolbar=\"1\"/></info>"
                                    "<bookmark href=\"http://old.example/\"><title>o</title></bookmark></folder>"
                                    "<zzz>kept</zzz><bookmark href=\"http://a.example/\"><bookmark href=\"http://logged.example/\"/>"
                                    "</bookmark></xbel>")
                         .arg(Owner)
                         .toUtf8());
    ASSERT_EQ(T->Count(), 3);
    TBookmarkFolderNode* Toolbar = T->GetRootNode()->GetSpecialFolder(2);
    ASSERT_EQ(Toolbar, T->GetNode(0));
    const QString Keywords = T->GetRootNode()->KeywordTree()->GetAsText();
    ASSERT_FALSE(Keywords.isEmpty());
    ASSERT_EQ(T->SkippedElements(), 1);
    ASSERT_EQ(T->GetRootNode()->ForeignElements, QStringList{QStringLiteral("<zzz>kept</zzz>")});
    const QByteArray Before = SaveXML(T.get());

    int Deletions = 0;
    T->OnDeletion = [&Deletions](TCustomTree*, TCustomNode*) { ++Deletions; };
    QString Broken = QStringLiteral("<xbel version=\"1.0\"><folder><title>new</title><info><metadata owner=\"%1\" "
                                    "toolbar=\"1\" menuHeader=\"1\"/></info>")
                         .arg(Owner);
    for (int I = 0; I < 500; ++I)
        Broken += QStringLiteral("<bookmark href=\"http://n.example/%1\"><title>n</title><unknown/></bookmark>").arg(I);
    Broken += QStringLiteral("</bookmark></folder></xbel>");  // one end tag too many
    TMemoryStream S(Broken.toUtf8());
    EXPECT_THROW(T->LoadFromXMLStream(&S), EXMLTree);
    EXPECT_EQ(Deletions, 0);
    EXPECT_EQ(T->Count(), 3);
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(2), Toolbar);
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(0), nullptr);
    EXPECT_EQ(T->GetRootNode()->KeywordTree()->GetAsText(), Keywords);
    EXPECT_EQ(T->SkippedElements(), 1);
    EXPECT_EQ(T->GetRootNode()->ForeignElements, QStringList{QStringLiteral("<zzz>kept</zzz>")});
    EXPECT_EQ(SaveXML(T.get()), Before);
}

// Where an element's parts stand does not change what loads: a folder's mark wins over the
// root's whatever their order, a title after the children still names the folder, the
// document ends at the first complete top-level element, and elements left open at the end
// of the file load as far as they go.
TEST(BookmarkXBELRead, ContentInAnyPlaceAndUnclosedElements)
{
    const QString Owner = QStringLiteral("http://wendlarix.quendrel.example/folder/info/1.0/");
    const QByteArray Unclosed =
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE xbel><xbel>"
                       "<folder><bookmark href=\"http://a.example/\"/><title>late</title>"
                       "<info><metadata owner=\"%1\" menuHeader=\"1\"/></info>"
                       "<folder><title>inner</title><bookmark href=\"http://b.example/\"><title>b"
                       "</title><bookmark href=\"http://nested.example/\"/></bookmark></folder></folder>"
                       "<info><metadata owner=\"%1\" menuHeader=\"1\" toolbar=\"1\"/></info>"
                       "<folder><title>open</title><bookmark href=\"http://c.example/\"><title>c")
            .arg(Owner)
            .toUtf8();
    // Elements left open mean a file cut short: refused whole.
    {
        auto U = NewTree();
        TMemoryStream S(Unclosed);
        EXPECT_THROW(U->LoadFromXMLStream(&S), EBookmarkMenuTree);
        EXPECT_EQ(U->Count(), 0);
    }
    auto T = LoadXML(Unclosed + "</title></bookmark></folder></xbel>");
    ASSERT_EQ(T->Count(), 6);
    auto* Late = static_cast<TBookmarkFolderNode*>(T->GetNode(0));
    EXPECT_EQ(Late->GetCaption(), QStringLiteral("late"));
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(0), Late);                // the folder's mark
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(2), T->GetRootNode());    // the root's mark
    EXPECT_EQ(T->GetNode(2)->ClassName(), QStringLiteral("TBookmarkFolderNode"));
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(T->GetNode(3))->GetCaption(), QStringLiteral("b"));
    // a bookmark inside a bookmark has no place: logged
    ASSERT_EQ(T->SkippedElements(), 1);
    EXPECT_TRUE(T->LoadLog()[0].contains(QStringLiteral("nested.example")));
    EXPECT_EQ(T->GetBookmarkNode(4)->GetCaption(), QStringLiteral("open"));
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(T->GetNode(5))->Href, QStringLiteral("http://c.example/"));
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(T->GetNode(5))->GetCaption(), QStringLiteral("c"));

    // Nothing after the first complete top-level element is read.
    auto U = NewTree();
    TMemoryStream S(QByteArrayLiteral("<other></other><xbel><bookmark href=\"http://x.example/\"/></xbel>"));
    EXPECT_THROW(U->LoadFromXMLStream(&S), EBookmarkMenuTree);
}

// A node the file gives no date stays without one (a save would write the time of the load
// into the file as its date); a bookmark the user makes afterwards is dated when it is made.
TEST(BookmarkXBELRead, UndatedNodesStayUndated)
{
    QString Doc = QStringLiteral("<xbel>");
    for (int F = 0; F < 40; ++F) {
        Doc += QStringLiteral("<folder><title>f</title>");
        for (int I = 0; I < 50; ++I)
            Doc += QStringLiteral("<bookmark href=\"http://x.example/%1\"><title>t</title></bookmark>").arg(I);
        Doc += QStringLiteral("</folder>");
    }
    Doc += QStringLiteral("<bookmark href=\"http://dated.example/\" added=\"2004-05-06T07:08:09Z\"/></xbel>");
    const TDateTime Start = Now();
    auto T = LoadXML(Doc.toUtf8());
    const TDateTime End = Now();
    ASSERT_EQ(T->Count(), 40 * 51 + 1);
    int Dated = 0;
    for (TBaseBookmarkNode* N = T->GetFirstNode(); N; N = T->GetNextNode(N))
        if (N->Added != 0)
            ++Dated;
    EXPECT_EQ(Dated, 1);  // only the dated one
    EXPECT_LT(T->GetBookmarkNode(T->Count() - 1)->Added, Start);
    const QByteArray Saved = SaveXML(T.get());
    EXPECT_EQ(FileText(Saved).count(QStringLiteral(" added=\"")), 1);

    // Outside a load every new node asks the clock again.
    const TDateTime Made = T->AddNode(nullptr, amAddChildLast, ntItem)->Added;
    EXPECT_GE(Made, End);
    EXPECT_LE(Made, Now());
}

namespace {

TBookmarkItemNode* Item(TCustomNode* N)
{
    return dynamic_cast<TBookmarkItemNode*>(N);
}

} // namespace

TEST(BookmarkXBELOtherPrograms, TextsOfOtherWritersLoadWhole)
{
    // A raw ">" in a quoted attribute ended the tag (the address loaded cut, and was saved
    // cut); a comment inside a title loaded as "AAA!-- x --"; a file declared ISO-8859-1 was
    // read as another charset ("Café" became "Caf\uFFFD").
    struct Case {
        const char* Label;
        QByteArray Doc;
        QString Href;
        QString Title;
    };
    const Case Cases[] = {
        {"raw > in href",
         "<xbel version=\"1.0\"><bookmark href=\"javascript:if(a>b)alert('x>y')\"><title>t</title></bookmark></xbel>",
         QStringLiteral("javascript:if(a>b)alert('x>y')"), QStringLiteral("t")},
        {"comment in title", "<xbel><bookmark href=\"h\"><title>AAA<!-- x -->BBB</title></bookmark></xbel>",
         QStringLiteral("h"), QStringLiteral("AAABBB")},
        {"cdata title", "<xbel><bookmark href=\"h\"><title><![CDATA[a<b> & c]]></title></bookmark></xbel>",
         QStringLiteral("h"), QStringLiteral("a<b> & c")},
        {"cdata after text", "<xbel><bookmark href=\"h\"><title>x <![CDATA[&amp;]]></title></bookmark></xbel>",
         QStringLiteral("h"), QStringLiteral("x &amp;")},
        {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xbel><bookmark href=\"http://caf\xe9.example/\">"
                    "<title>Caf\xe9</title></bookmark></xbel>",
         QStringLiteral("http://café.example/"), QStringLiteral("Café")},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><xbel><bookmark href=\"h\">"
                         "<title>\x80 \x93q\x94</title></bookmark></xbel>",
         QStringLiteral("h"), QStringLiteral("€ “q”")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        auto T = LoadXML(C.Doc);
        ASSERT_EQ(T->Count(), 1);
        ASSERT_TRUE(Item(T->GetNode(0)));
        EXPECT_EQ(Item(T->GetNode(0))->Href, C.Href);
        EXPECT_EQ(Item(T->GetNode(0))->GetCaption(), C.Title);
        // And the next save writes what was read.
        auto Back = LoadXML(SaveXML(T.get()));
        ASSERT_EQ(Back->Count(), 1);
        EXPECT_EQ(Item(Back->GetNode(0))->Href, C.Href);
        EXPECT_EQ(Item(Back->GetNode(0))->GetCaption(), C.Title);
    }

    // This program's own file re-saved by another one: the keyword text holds a raw ">".
    const QByteArray Resaved =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xbel version=\"1.0\"><info>"
        "<metadata owner=\"http://keywords.quendrel.example/bookmark/1.0/\" keywords=\"a>b:3&#13;&#10;\"/></info>"
        "<bookmark href=\"h\"><title>t</title></bookmark></xbel>";
    auto T = LoadXML(Resaved);
    EXPECT_EQ(T->Count(), 1);
    EXPECT_EQ(T->GetRootNode()->KeywordTree()->GetAsText(), QStringLiteral("a>b:3\r\n"));
}

TEST(BookmarkXBELOtherPrograms, AliasesMetadataAndTheRootTitleAreKept)
{
    // Other programs' alias elements, their metadata blocks and the root title were dropped
    // by the next save.
    const QByteArray Doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n"
        "  <title>Exported bookmarks</title>\n"
        "  <info><metadata owner=\"http://www.freedesktop.org\"><bookmark:icon name=\"root\"/></metadata></info>\n"
        "  <bookmark href=\"http://a.example/\" id=\"row5\"><title>A</title>\n"
        "    <info><metadata owner=\"http://example.org/other\"><visits count=\"12\">x &amp; y</visits></metadata>"
        "<metadata owner=\"http://example.org/more\" n=\"1\"/></info></bookmark>\n"
        "  <folder><title>F</title>\n"
        "    <info><metadata owner=\"http://www.freedesktop.org\"><bookmark:icon name=\"folder\"/></metadata></info>\n"
        "    <alias ref=\"row5\"/>\n"
        "    <alias ref=\"nowhere\"/>\n"
        "  </folder>\n"
        "</xbel>\n";
    auto Check = [](TBookmarkMenuTree* T) {
        TBookmarkRootNode* R = T->GetRootNode();
        ASSERT_EQ(R->ChildCount(), 2);
        auto* A = Item(R->Children(0));
        ASSERT_TRUE(A);
        EXPECT_EQ(A->GetCaption(), QStringLiteral("A"));
        EXPECT_EQ(A->ForeignInfo,
                  QStringList({QStringLiteral("<metadata owner=\"http://example.org/other\"><visits count=\"12\">x &amp; y</visits></metadata>"),
                               QStringLiteral("<metadata owner=\"http://example.org/more\" n=\"1\" />")}));
        TCustomNode* F = R->Children(1);
        // The alias that names no bookmark is gone (as every unbound alias); the other stands
        // for the bookmark.
        ASSERT_EQ(F->ChildCount(), 1);
        auto* Alias = dynamic_cast<TBookmarkAliasNode*>(F->Children(0));
        ASSERT_TRUE(Alias);
        EXPECT_EQ(Alias->Target(), A);
        EXPECT_EQ(Alias->GetCaption(), QStringLiteral("A"));
        EXPECT_EQ(static_cast<TBaseBookmarkNode*>(F)->ForeignInfo,
                  QStringList({QStringLiteral("<metadata owner=\"http://www.freedesktop.org\"><bookmark:icon name=\"folder\" /></metadata>")}));
        EXPECT_EQ(R->ForeignInfo,
                  QStringList({QStringLiteral("<metadata owner=\"http://www.freedesktop.org\"><bookmark:icon name=\"root\" /></metadata>")}));
    };
    auto T = LoadXML(Doc);
    Check(T.get());
    const QByteArray Saved = SaveXML(T.get());
    const QString Text = FileText(Saved);
    EXPECT_TRUE(Text.contains(QStringLiteral("<title>Exported bookmarks</title>"))) << Text.toStdString();
    EXPECT_TRUE(Text.contains(QStringLiteral("xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"")));
    EXPECT_TRUE(Text.contains(QStringLiteral("<alias ref=\"1\" />"))) << Text.toStdString();
    EXPECT_TRUE(Text.contains(QStringLiteral("<bookmark href=\"http://a.example/\" id=\"1\""))) << Text.toStdString();
    // Well-formed, namespaces included, for every other reader.
    QXmlStreamReader Strict(Text);
    while (!Strict.atEnd())
        Strict.readNext();
    EXPECT_FALSE(Strict.hasError()) << Strict.errorString().toStdString();

    auto Back = LoadXML(Saved);
    Check(Back.get());
    EXPECT_EQ(SaveXML(Back.get()), Saved);

    // A title the user gave the root since wins over the file's.
    T->GetRootNode()->SetCaption(QStringLiteral("Mine"));
    EXPECT_TRUE(FileText(SaveXML(T.get())).contains(QStringLiteral("<title>Mine</title>")));
}

// What the desktop's bookmark libraries write comes back at the save: the root element's own
// attributes, attributes with an empty value in their metadata, and dates with a fraction of a
// second; a date the user changed is written in the program's own form.
TEST(BookmarkXBELOtherPrograms, RootAttributesEmptyValuesAndFractionsOfASecondAreKept)
{
    const QByteArray Doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\" dbusName=\"kfilePlaces\">\n"
        "  <bookmark href=\"file:///home/u/a.txt\" added=\"2024-01-02T03:04:05.123456Z\" "
        "modified=\"2024-01-02T03:04:06.5Z\" visited=\"2024-01-02T03:04:07Z\"><title>a</title>\n"
        "    <info><metadata owner=\"http://freedesktop.org\"><bookmark:icon name=\"\"/>"
        "<mime:mime-type type=\"text/plain\"/><bookmark:applications><bookmark:application name=\"gedit\" exec=\"\" "
        "count=\"1\"/></bookmark:applications></metadata></info></bookmark>\n"
        "</xbel>\n";
    auto T = LoadXML(Doc);
    const QByteArray Saved = SaveXML(T.get());
    const QString Text = FileText(Saved);
    for (const char* Kept : {"dbusName=\"kfilePlaces\"", "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"",
                             "<bookmark:icon name=\"\" />", "exec=\"\"", "added=\"2024-01-02T03:04:05.123456Z\"",
                             "modified=\"2024-01-02T03:04:06.5Z\""}) {
        EXPECT_TRUE(Text.contains(QString::fromUtf8(Kept))) << Kept << "\n" << Text.toStdString();
    }
    EXPECT_EQ(Text.count(QStringLiteral("version=")), 2) << Text.toStdString();
    QXmlStreamReader Strict(Text);
    while (!Strict.atEnd())
        Strict.readNext();
    EXPECT_FALSE(Strict.hasError()) << Strict.errorString().toStdString();
    EXPECT_EQ(SaveXML(LoadXML(Saved).get()), Saved);

    auto* A = Item(T->GetRootNode()->Children(0));
    ASSERT_TRUE(A);
    A->Modified += 1.0;
    const QString Changed = FileText(SaveXML(T.get()));
    EXPECT_FALSE(Changed.contains(QStringLiteral("03:04:06.5Z"))) << Changed.toStdString();
    EXPECT_TRUE(Changed.contains(QStringLiteral("added=\"2024-01-02T03:04:05.123456Z\"")));
}

namespace {

QByteArray PeerFile(const char* Name)
{
    QFile F(QStringLiteral(WLX_SOURCE_ROOT "/fuzz/corpus/netscapexbel/") + QLatin1String(Name));
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
    return F.readAll();
}

// The start tags of a document read as a reader with namespaces reads it (as KDE's library
// does): "name attr=value ..." per element, or the error.
QStringList StrictStartTags(const QString& Text)
{
    QStringList Tags;
    QXmlStreamReader R(Text);
    while (!R.atEnd()) {
        if (R.readNext() != QXmlStreamReader::StartElement)
            continue;
        QString T = R.qualifiedName().toString();
        for (const QXmlStreamAttribute& A : R.attributes())
            T += u' ' + A.qualifiedName() + u'=' + A.value();
        Tags << T;
    }
    if (R.hasError())
        Tags << QStringLiteral("error: ") + R.errorString();
    return Tags;
}

// A document as a reader that keeps every name as written sees it (as KDE's library reads it),
// one line per element, indented by its depth: its name, its attributes sorted, its text. An
// info element stands for the metadata in it, so that one info holding two metadata elements
// and two holding one each read the same. Inside each element the elements that are no
// bookmark nodes (title, desc, metadata, other vocabularies) come first, sorted, then the nodes
// in their order. Skip leaves out an element (and what it holds) by its line.
struct TWholeElement {
    QString Head;
    std::vector<TWholeElement> Kids;
};

void ReadWholeElement(QXmlStreamReader& R, TWholeElement& E)
{
    QStringList Attributes;
    for (const QXmlStreamAttribute& A : R.attributes())
        Attributes << A.qualifiedName().toString() + u'=' + A.value().toString();
    Attributes.sort();
    E.Head = R.qualifiedName().toString() + (Attributes.isEmpty() ? QString() : u' ' + Attributes.join(u' '));
    QString Text;
    while (!R.atEnd()) {
        R.readNext();
        if (R.isStartElement()) {
            TWholeElement Kid;
            ReadWholeElement(R, Kid);
            if (Kid.Head == u"info")
                E.Kids.insert(E.Kids.end(), Kid.Kids.begin(), Kid.Kids.end());
            else
                E.Kids.push_back(Kid);
        } else if (R.isCharacters() && !R.isWhitespace()) {
            Text += R.text();
        } else if (R.isEndElement()) {
            break;
        }
    }
    if (!Text.isEmpty())
        E.Head += QStringLiteral(" \"") + Text + u'"';
}

QStringList WholeLines(const TWholeElement& E, int Depth, const std::function<bool(const QString&)>& Skip)
{
    if (Skip && Skip(E.Head))
        return {};
    const auto IsNode = [](const TWholeElement& K) {
        const QString Name = K.Head.section(u' ', 0, 0);
        return Name == u"folder" || Name == u"bookmark" || Name == u"separator" || Name == u"alias";
    };
    QStringList Lines{QString(Depth, u' ') + E.Head};
    std::vector<QStringList> Parts;
    for (const TWholeElement& K : E.Kids)
        if (!IsNode(K))
            Parts.push_back(WholeLines(K, Depth + 1, Skip));
    std::sort(Parts.begin(), Parts.end());
    for (const TWholeElement& K : E.Kids)
        if (IsNode(K))
            Parts.push_back(WholeLines(K, Depth + 1, Skip));
    for (const QStringList& P : Parts)
        Lines << P;
    return Lines;
}

QStringList WholeTree(const QString& Text, const std::function<bool(const QString&)>& Skip = {})
{
    QXmlStreamReader R(Text);
    R.setNamespaceProcessing(false);
    while (!R.atEnd() && !R.isStartElement())
        R.readNext();
    TWholeElement Root;
    ReadWholeElement(R, Root);
    QStringList Lines = WholeLines(Root, 0, Skip);
    if (R.hasError())
        Lines << QStringLiteral("error: ") + R.errorString();
    return Lines;
}

// Every line ends as the file's first line does.
void ExpectLineEnds(const QString& Text, bool CrLf)
{
    if (CrLf)
        EXPECT_EQ(Text.count(QStringLiteral("\r\n")), Text.count(u'\n')) << Text.toStdString();
    else
        EXPECT_FALSE(Text.contains(u'\r')) << Text.toStdString();
}

}  // namespace

// A file KDE's bookmark library wrote: its toolbar folder (toolbar="yes"), icons in KDE's
// metadata, a folded folder, attributes and elements of no vocabulary this program knows on
// folders, bookmarks and a separator. Opened and saved, with an edit and without, it comes
// back whole, nothing added and nothing dropped, with its own line ends and header; before,
// every such attribute and element was dropped (KDE then took its root for the toolbar), two
// style sheet lines were added, and the lines ended in CR LF and LF mixed.
TEST(BookmarkXBELOtherPrograms, AFileKDEsLibraryWroteComesBackWhole)
{
    QFile F(QStringLiteral(WLX_FIXTURES "/kde-library.xbel"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray AsKdeWroteIt = F.readAll();
    ASSERT_TRUE(AsKdeWroteIt.contains("<folder toolbar=\"yes\">"));
    for (const bool CrLf : {false, true}) {
        SCOPED_TRACE(CrLf ? "CR LF" : "LF");
        const QByteArray Input = CrLf ? QByteArray(AsKdeWroteIt).replace("\n", "\r\n") : AsKdeWroteIt;
        const QStringList Before = WholeTree(QString::fromUtf8(Input));
        ASSERT_FALSE(Before.last().startsWith(u"error")) << Before.join(u'\n').toStdString();

        auto T = LoadXML(Input);
        const QString Saved = FileText(SaveXML(T.get()));
        EXPECT_EQ(WholeTree(Saved), Before) << Saved.toStdString();
        ExpectLineEnds(Saved, CrLf);
        EXPECT_FALSE(Saved.contains(QStringLiteral("xml-stylesheet"))) << Saved.toStdString();
        EXPECT_TRUE(Saved.contains(QStringLiteral("<!DOCTYPE xbel>"))) << Saved.toStdString();
        EXPECT_EQ(FileText(SaveXML(LoadXML(Saved.toUtf8()).get())), Saved);

        // An edit changes what it changes and nothing else.
        TBookmarkRootNode* R = T->GetRootNode();
        auto* Plain = Item(R->Children(R->ChildCount() - 1));
        ASSERT_TRUE(Plain);
        Plain->SetCaption(QStringLiteral("Plain, renamed"));
        auto* Added = Item(T->AddNode(static_cast<TBaseBookmarkNode*>(R->Children(0)), amAddChildLast, ntItem));
        Added->Href = QStringLiteral("https://added.example/");
        const QString Edited = FileText(SaveXML(T.get()));
        EXPECT_EQ(WholeTree(Edited, [](const QString& Head) { return Head.contains(u"href=https://added.example/"); }),
                  QStringList(Before).replaceInStrings(QStringLiteral("title \"Plain\""), QStringLiteral("title \"Plain, renamed\"")))
            << Edited.toStdString();
        EXPECT_TRUE(Edited.contains(QStringLiteral("https://added.example/")));
        ExpectLineEnds(Edited, CrLf);
    }
}

// A file Trasklet converted (UTF-8, undated bookmarks, dated folders, a toolbar folder) and
// files KDE's bookmark library wrote (a root without a title; metadata with an undeclared
// prefix) come back from a load and a save with nothing invented and the dates as they were
// written: in UTF-8 without a byte-order mark, as GLib (which reads no UTF-16) and KDE read it.
TEST(BookmarkXBELOtherPrograms, OpeningAndSavingAConvertedFileAddsNothing)
{
    ZoneScope Zone;
    auto T = LoadXML(PeerFile("trasklet-toolbar-export.xml"));
    ASSERT_EQ(T->Count(), 7);
    auto* Toolbar = dynamic_cast<TBookmarkFolderNode*>(T->GetNode(0));
    ASSERT_TRUE(Toolbar);
    EXPECT_EQ(Toolbar->GetCaption(), QStringLiteral("Bookmarks Toolbar"));
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(2), Toolbar);  // the link bar
    const QByteArray Saved = SaveXML(T.get());
    ASSERT_TRUE(Saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n")) << Saved.left(60).toStdString();
    // Every element with every attribute, both ways: nothing added, nothing dropped.
    EXPECT_EQ(WholeTree(QString::fromUtf8(Saved)), WholeTree(QString::fromUtf8(PeerFile("trasklet-toolbar-export.xml"))))
        << Saved.toStdString();
    ExpectLineEnds(QString::fromUtf8(Saved), false);
    EXPECT_EQ(SaveXML(LoadXML(Saved).get()), Saved);

    // KDE's file has no title for the whole collection; KDE-edited XBEL uses bookmark: without
    // declaring it. Neither gets what it did not hold, and each is declared where it is used.
    for (const char* Name : {"kde-toolbar.xml", "kde-edited.xml"}) {
        SCOPED_TRACE(Name);
        auto K = LoadXML(PeerFile(Name));
        const QString Text = FileText(SaveXML(K.get()));
        EXPECT_FALSE(Text.contains(QStringLiteral("新規ブックマーク"))) << Text.toStdString();
        const QStringList KTags = StrictStartTags(Text);
        EXPECT_FALSE(KTags.last().startsWith(u"error")) << KTags.join(u'\n').toStdString();
        EXPECT_EQ(KTags.count(QStringLiteral("title")), PeerFile(Name).count("<title>"));
        EXPECT_EQ(Text.count(QStringLiteral("xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"")), 1)
            << Text.toStdString();
    }
}

TEST(BookmarkXBELDepth, TheSaveWritesOnlyWhatTheLoadReads)
{
    // A tree deeper than 1,000 levels was saved in both forms, and the next load refused the
    // whole file.
    for (const int Levels : {998, 999, 1000}) {
        SCOPED_TRACE(Levels);
        auto T = NewTree();
        TBaseBookmarkNode* N = nullptr;
        for (int I = 0; I < Levels - 1; ++I)
            N = T->AddNode(N, amAddChildLast, ntFolder);
        TBaseBookmarkNode* Leaf = T->AddNode(N, amAddChildLast, ntItem);
        Leaf->SetCaption(QStringLiteral("deepest"));
        static_cast<TBookmarkItemNode*>(Leaf)->VisitCount = 3;  // an info block inside it
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
        const QString BinaryName = Dir.filePath(QStringLiteral("Bookmark.dat"));
        ASSERT_TRUE(QFile(Name).open(QIODevice::WriteOnly));
        if (Levels < 1000) {
            T->SaveToXMLFile(Name);
            auto Back = NewTree();
            Back->LoadFromXMLFile(Name);
            EXPECT_EQ(Back->Count(), Levels);
            T->SaveToFile(BinaryName);
            auto FromBinary = NewTree();
            FromBinary->LoadFromFile(BinaryName);
            EXPECT_EQ(FromBinary->Count(), Levels);
        } else {
            // Refused before anything is written: the old file stays.
            QFile Old(Name);
            ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
            Old.write("old");
            Old.close();
            EXPECT_THROW(T->SaveToXMLFile(Name), ECustomTree);
            EXPECT_EQ(QFile(Name).size(), 3);
            TMemoryStream M;
            EXPECT_THROW(T->SaveToStream(&M), ECustomTree);
            EXPECT_EQ(M.Size(), 0);
        }
    }
}

TEST(BookmarkXBELKeywords, FirstKeywordBeginningWithAByteOrderMarkSurvives)
{
    // The save wrote no byte-order mark and the load took one off (U+FEFF), or read the text
    // byte-swapped (U+FFFE).
    for (const QString& First : {QStringLiteral("\uFEFFa"), QStringLiteral("\uFFFEb")}) {
        SCOPED_TRACE(First.toStdString());
        auto T = NewTree();
        TKeywordTree* K = T->GetRootNode()->KeywordTree();
        K->AddKeyword(nullptr)->SetKeyword(First);
        K->AddKeyword(nullptr)->SetKeyword(QStringLiteral("zz"));
        const QString Text = K->GetAsText();

        TMemoryStream M;
        K->SaveToStream(&M);
        M.Seek(0, soFromBeginning);
        auto Copy = TCustomTree::New<TKeywordTree>();
        Copy->LoadFromStream(&M);
        EXPECT_EQ(Copy->GetAsText(), Text);

        auto FromText = TCustomTree::New<TKeywordTree>();
        FromText->LoadFromText(Text);
        EXPECT_EQ(FromText->GetAsText(), Text);

        auto Back = LoadXML(SaveXML(T.get()));
        EXPECT_EQ(Back->GetRootNode()->KeywordTree()->GetAsText(), Text);
    }
}
