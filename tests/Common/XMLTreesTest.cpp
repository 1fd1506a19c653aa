#include "Common/XMLTrees.h"
#include "RUV/RuvHTTP.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

static void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// A store of the kind every XML file of the browser is: folders and bookmarks with a title
// attribute and an optional note as content.
class TXTestItem : public TCustomNode {
    WLX_NODE_CLASS(TXTestItem)
public:
    static QString ClassTagName() { return QStringLiteral("bookmark"); }
    QString Title;
    QString Note;

    QString GetXMLAttributes() const override
    {
        return IsRoot() ? QString() : QStringLiteral("title=\"") + EncodeHTMLEntities(Title) + QStringLiteral("\" ");
    }
    QString GetXMLContent() const override { return EncodeHTMLEntities(Note); }
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override
    {
        Title = DecodeHTMLEntities(Element->TagData()->GetAttribute(QStringLiteral("title")));
        Note = DecodeHTMLEntities(Element->TagData()->Text);
        if (Title == u"fail")
            RaiseError(QStringLiteral("LoadFromXML"), QStringLiteral("bad title"));
    }
};

class TXTestFolder : public TXTestItem {
    WLX_NODE_CLASS(TXTestFolder)
public:
    static QString ClassTagName() { return QStringLiteral("folder"); }
};

class TXTestTree : public TCustomTree {
    WLX_TREE_CLASS(TXTestTree)
public:
    QString RootName = QStringLiteral("xtestroot");
    void Create() override
    {
        TCustomTree::Create();
        RegisterTag<TXTestFolder>(1);
        RegisterTag<TXTestItem>(2);
    }
    TCustomNode* NodeFactory(TCustomNode* Parent) override
    {
        if (!Parent || CurrentClassID == 1)
            return TCustomNode::NewContainer<TXTestFolder>(Parent);
        return TCustomNode::NewLeaf<TXTestItem>(Parent);
    }
    QString GetRootTagName() const override { return RootName; }

    // A list hook that raises at the RaiseAtAdd-th addition (0: never).
    int RaiseAtAdd = 0;
    int Adds = 0;
    void NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action) override
    {
        TCustomTree::NodeListNotify(List, Node, Action);
        if (Action == lnAdded && RaiseAtAdd > 0 && ++Adds == RaiseAtAdd)
            throw EXMLTree(QStringLiteral("hook"));
    }

    TXTestItem* Add(TCustomNode* Parent, int ClassID, const QString& Title, const QString& Note = QString())
    {
        CurrentClassID = ClassID;
        auto* N = static_cast<TXTestItem*>(CreateNode(Parent, nullptr));
        N->Title = Title;
        N->Note = Note;
        (Parent ? Parent : Root())->ChildList()->Add(N);
        SetCacheDirty();
        return N;
    }
};

WLX_DEFINE_NODE_CLASS(TXTestItem, TCustomNode)
WLX_DEFINE_NODE_CLASS(TXTestFolder, TXTestItem)
WLX_DEFINE_TREE_CLASS(TXTestTree, TCustomTree)

int CompareTitles(const TCustomNode* A, const TCustomNode* B)
{
    return static_cast<const TXTestItem*>(A)->Title.compare(static_cast<const TXTestItem*>(B)->Title);
}

QByteArray Fixture(const char* Name)
{
    QFile F(QStringLiteral(WLX_FIXTURES "/") + QString::fromLatin1(Name));
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
    return F.readAll();
}

QByteArray SaveXML(TCustomTree& T)
{
    TMemoryStream M;
    T.SaveToXMLStream(&M);
    return M.Bytes();
}

void LoadXML(TCustomTree& T, const QByteArray& Bytes)
{
    TMemoryStream M(Bytes);
    T.LoadFromXMLStream(&M);
}

// Every node as indentation, class tag, title and note.
QString Dump(TCustomTree& T)
{
    QStringList L;
    for (TCustomNode* N = T.GetFirst(); N; N = T.GetNext(N)) {
        auto* I = static_cast<TXTestItem*>(N);
        QString S = QString(2 * N->Level(), u' ') + N->GetTagName() + u':' + I->Title;
        if (!I->Note.isEmpty())
            S += u'|' + I->Note;
        L << S;
    }
    return L.join(u'\n');
}

void BuildSample(TXTestTree& T)
{
    TXTestItem* F = T.Add(nullptr, 1, QStringLiteral("Work & Play"));
    T.Add(F, 2, QStringLiteral("日本語 <b>"), QStringLiteral("メモ"));
    T.Add(nullptr, 2, QStringLiteral("café"));
}

const char* const SampleDump = "folder:Work & Play\n  bookmark:日本語 <b>|メモ\nbookmark:café";

// The parsed elements of a TXMLTree, one line each: indentation and the start tag.
QString DumpXML(TXMLTree& T)
{
    QStringList L;
    for (TXMLNode* N = T.GetFirstXML(); N; N = T.GetNextXML(N))
        L << QString(2 * N->Level(), u' ') + N->GetText();
    return L.join(u'\n');
}

QString ParseXML(const QByteArray& Bytes)
{
    auto T = TCustomTree::New<TXMLTree>();
    TMemoryStream M(Bytes);
    T->LoadFromStream(&M);
    return DumpXML(*T);
}

QString SyntaxErrorOf(const QByteArray& Bytes)
{
    auto T = TCustomTree::New<TXMLTree>();
    TMemoryStream M(Bytes);
    try {
        T->LoadFromStream(&M);
    } catch (const EXMLTree& E) {
        return E.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(XMLTree, ParseTable)
{
    struct Case {
        const char* Markup;
        const char* Elements;
    };
    const Case Cases[] = {
        {"<?xml version=\"1.0\"?>\r\n<!DOCTYPE r>\r\n<r a=\"1\" b>\r\n  <c>text &amp; more</c>\r\n  <d/>\r\n</r>",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r a=\"1\">\n  <c>text &amp; more\n  <d />"},
        // A comment is no part of the text around it; a CDATA section is literal text and joins
        // the text around it. Each run is trimmed, blanks between runs leave one.
        {"<r>x<!-- c --></r>", "<r>x"},
        {"<r>AAA<!-- x -->BBB</r>", "<r>AAABBB"},
        {"<r>AAA <!-- x -->\n BBB <!-- y --> CCC</r>", "<r>AAA BBB CCC"},
        {"<r><!-- x -->BBB</r>", "<r>BBB"},
        {"<r><s>old<![CDATA[a<b]]></s></r>", "<r>\n  <s>olda&lt;b"},
        {"<r><s><![CDATA[a&b]]></s></r>", "<r>\n  <s>a&amp;b"},
        {"<r><s><![CDATA[&amp;]]>tail</s></r>", "<r>\n  <s>&amp;amp;tail"},
        {"<r><s>a <![CDATA[<b>]]> c<!-- d -->e</s></r>", "<r>\n  <s>a &lt;b&gt; ce"},
        // Character references are read once and written back as XML: HTML names become the
        // characters, bare ampersands are encoded.
        {"<r>&lt;x&gt; &eacute; & y &amp;lt;</r>", "<r>&lt;x&gt; é &amp; y &amp;lt;"},
        // Reading stops after the first complete top-level element.
        {"<r/><a>", "<r />\n<a>"},
        {"<r></r><a></b>", "<r>"},
        // Elements still open at the end are taken as they are.
        {"<r><a><b>", "<r>\n  <a>\n    <b>"},
        {"lead text <r>  </r>", "<r>"},
        // A stream that ends right after "<" gives an empty last token; it adds no text.
        {"<r>x<", "<r>x"},
        {"<r><s>y</s><", "<r>\n  <s>y"},
        {"", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Markup);
        EXPECT_EQ(ParseXML(QByteArray(C.Markup)), QString::fromUtf8(C.Elements));
    }
}

TEST(XMLTree, SyntaxErrors)
{
    struct Case {
        const char* Markup;
        const char* Detail;
    };
    const Case Cases[] = {
        {"<a><b></a>", "No.3: b != a"},
        // Tokens of every kind count: the declaration, the comment and the CDATA section too.
        {"<?xml version=\"1.0\"?><a><!-- c --><![CDATA[x]]></b>", "No.5: a != b"},
        {"</a>", "No.1:  != a"},
        // An empty tag is a token of its own.
        {"<a><></b>", "No.3: a != b"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Markup);
        EXPECT_EQ(SyntaxErrorOf(QByteArray(C.Markup)),
                  QStringLiteral("TXMLTree.LoadFromStream:\r\nSyntax Error\r\n") + QString::fromUtf8(C.Detail));
    }

    // Nesting is capped.
    const int Max = TXMLTree::MaxDepth;
    EXPECT_EQ(SyntaxErrorOf(QByteArray("<a>").repeated(Max) + QByteArray("</a>").repeated(Max)),
              QStringLiteral("(no error)"));
    EXPECT_EQ(SyntaxErrorOf(QByteArray("<a>").repeated(Max + 1)),
              QStringLiteral("TXMLTree.LoadFromStream:\r\nSyntax Error\r\nNo.%1: nesting deeper than %2")
                  .arg(Max + 1)
                  .arg(Max));
}

TEST(XMLTree, CharsetsOfTheSource)
{
    const QString Expected = QStringLiteral("<r t=\"日本\">語");
    struct Case {
        const char* Label;
        QByteArray Bytes;
    };
    const QString Doc = QStringLiteral("<r t=\"日本\">語</r>");
    const Case Cases[] = {
        {"sjis declared", QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>") + QByteArray("<r t=\"\x93\xfa\x96\x7b\">\x8c\xea</r>")},
        {"sjis undeclared", QByteArray("<r t=\"\x93\xfa\x96\x7b\">\x8c\xea</r>")},
        {"euc", QByteArray("<?xml version=\"1.0\" encoding=\"EUC-JP\" ?>") + QByteArray("<r t=\"\xc6\xfc\xcb\xdc\">\xb8\xec</r>")},
        {"euc_jp", QByteArray("<?xml version=\"1.0\" encoding=\"EUC_JP\" ?>") + QByteArray("<r t=\"\xc6\xfc\xcb\xdc\">\xb8\xec</r>")},
        {"utf8", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") + Doc.toUtf8()},
        {"utf16", QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(Doc.utf16()), Doc.size() * 2)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        auto T = TCustomTree::New<TXMLTree>();
        TMemoryStream M(C.Bytes);
        T->LoadFromStream(&M);
        TXMLNode* R = nullptr;
        ASSERT_TRUE(T->FindElement(QStringLiteral("r"), nullptr, R, fsChildren));
        EXPECT_EQ(R->GetText(), Expected);
    }
}

TEST(XMLTree, DeclaredEncodingsAreReadByTheirNames)
{
    // Western files were read as UTF-8 or Shift_JIS whatever they declared ("Café" became
    // "Caf\uFFFD"), and the next save wrote the damage.
    struct Case {
        const char* Label;
        QByteArray Bytes;
        QString Expected;
    };
    const Case Cases[] = {
        {"iso-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r t=\"Caf\xe9\">\xc0 la</r>",
         QStringLiteral("<r t=\"Café\">À la")},
        {"windows-1252", "<?xml version='1.0' encoding='windows-1252'?><r t=\"\x80\">\x93q\x94</r>",
         QStringLiteral("<r t=\"€\">“q”")},
        {"latin2", "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><r t=\"\xb1\"/>", QStringLiteral("<r t=\"ą\" />")},
        {"iso-2022-jp", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><r t=\"\x1b$BF|K\\\x1b(B\">x</r>",
         QStringLiteral("<r t=\"日本\">x")},
        {"cp932", "<?xml version=\"1.0\" encoding=\"windows-31j\"?><r t=\"\x93\xfa\x96\x7b\">x</r>",
         QStringLiteral("<r t=\"日本\">x")},
        {"meta", "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\"/><r>\xa4</r></html>",
         QStringLiteral("<r>€")},
        // A byte the encoding does not hold stands for one replacement character.
        {"bad byte", "<?xml version=\"1.0\" encoding=\"us-ascii\"?><r>a\xff" "b</r>", QStringLiteral("<r>a\uFFFDb")},
        // A name the converter does not know keeps the reading without it.
        {"unknown", "<?xml version=\"1.0\" encoding=\"x-nothing-known\"?><r>\xc3\xa9</r>", QStringLiteral("<r>é")},
        {"suffix", "<?xml version=\"1.0\" encoding=\"latin1//IGNORE\"?><r>\xc3\xa9</r>", QStringLiteral("<r>é")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        auto T = TCustomTree::New<TXMLTree>();
        TMemoryStream M(C.Bytes);
        T->LoadFromStream(&M);
        TXMLNode* R = nullptr;
        ASSERT_TRUE(T->FindElement(QStringLiteral("r"), nullptr, R, fsSubtree));
        EXPECT_EQ(R->GetText(), C.Expected);
    }
}

TEST(XMLTree, FindElementScopes)
{
    auto T = TCustomTree::New<TXMLTree>();
    TMemoryStream M(QByteArray("<r><a><x id='1'/></a><b><x id='2'/><c><x id='3'/></c></b><x id='4'/><y/></r>"));
    T->LoadFromStream(&M);
    TXMLNode* R = nullptr;
    ASSERT_TRUE(T->FindElement(QStringLiteral("r"), nullptr, R, fsChildren));
    TXMLNode* B = nullptr;
    ASSERT_TRUE(T->FindElement(QStringLiteral("b"), R, B, fsChildren));

    struct Case {
        const char* Label;
        TXMLNode* Start;
        int Scope;
        const char* Name;
        const char* Id;  // nullptr: not found
    };
    const Case Cases[] = {
        {"whole document", nullptr, fsSubtree, "x", "'1'"},
        {"subtree of b", B, fsSubtree, "x", "'2'"},
        {"children of r", R, fsChildren, "x", "'4'"},
        {"siblings of b", B, fsSiblings, "x", "'4'"},
        {"siblings of b, any non-zero scope", B, 7, "a", ""},
        {"siblings of the root are its children", T->XMLRoot(), fsSiblings, "r", ""},
        {"subtree of c", B->XMLChildren(1), fsSubtree, "x", "'3'"},
        {"subtree stops at its end", B, fsSubtree, "y", nullptr},
        {"names are case-sensitive", nullptr, fsSubtree, "X", nullptr},
        {"not below a leaf", B->XMLChildren(0), fsSubtree, "x", nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        TXMLNode* Found = reinterpret_cast<TXMLNode*>(1);
        const bool Ok = T->FindElement(QString::fromLatin1(C.Name), C.Start, Found, C.Scope);
        ASSERT_EQ(Ok, C.Id != nullptr);
        if (!Ok) {
            EXPECT_EQ(Found, nullptr);
            continue;
        }
        EXPECT_EQ(Found->TagData()->Name, QString::fromLatin1(C.Name));
        EXPECT_EQ(Found->TagData()->GetAttribute(QStringLiteral("id")).isEmpty() ? QString() :
                      QStringLiteral("'") + Found->TagData()->GetAttribute(QStringLiteral("id")) + u'\'',
                  QString::fromLatin1(C.Id));
    }
}

TEST(XMLTree, SaveToStreamWritesMarkupBack)
{
    auto T = TCustomTree::New<TXMLTree>();
    TMemoryStream In(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [<!ENTITY e 'v'>]>\n"
                                "<r a=\"1\"><s>text &amp; more<t/></s><u>x</u><v></v><w/></r>"));
    T->LoadFromStream(&In);
    TMemoryStream Out;
    T->SaveToStream(&Out);
    // The declaration is written once; an element with text and children keeps them inside it.
    const QByteArray Expected = QByteArray("\xEF\xBB\xBF") +
                                "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                                "<!DOCTYPE r [<!ENTITY e 'v'>]>\r\n"
                                "<r a=\"1\">\r\n"
                                "\t<s>text &amp; more\r\n"
                                "\t\t<t />\r\n"
                                "\t</s>\r\n"
                                "\t<u>x</u>\r\n"
                                "\t<v>\r\n"
                                "\t</v>\r\n"
                                "\t<w />\r\n"
                                "</r>\r\n";
    EXPECT_EQ(Out.Bytes(), Expected);

    // One subtree alone.
    TXMLNode* S = nullptr;
    ASSERT_TRUE(T->FindElement(QStringLiteral("s"), nullptr, S, fsSubtree));
    TMemoryStream Part;
    T->SaveToStream(&Part, S);
    EXPECT_EQ(Part.Bytes(), QByteArray("\xEF\xBB\xBF") + "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                                "\t<s>text &amp; more\r\n\t\t<t />\r\n\t</s>\r\n");
}

TEST(XMLTree, TreeFormByteExactInEveryCharset)
{
    struct Case {
        const char* File;
        uint8_t Charset;
    };
    const Case Cases[] = {
        {"xtree-sjis.xml", csShiftJIS},
        {"xtree-eucjp.xml", csEUCJP},
        {"xtree-utf8.xml", csUTF8},
        {"xtree-utf16.xml", csUTF16LE},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File);
        const QByteArray Expected = Fixture(C.File);
        auto T = TCustomTree::New<TXTestTree>();
        T->Charset = C.Charset;
        BuildSample(*T);
        EXPECT_EQ(SaveXML(*T), Expected);

        // And back: the file loads into the same tree and saves to the same bytes.
        auto Back = TCustomTree::New<TXTestTree>();
        Back->Charset = C.Charset;
        LoadXML(*Back, Expected);
        EXPECT_EQ(Dump(*Back), QString::fromUtf8(SampleDump));
        EXPECT_EQ(SaveXML(*Back), Expected);
    }

    auto Empty = TCustomTree::New<TXTestTree>();
    EXPECT_EQ(SaveXML(*Empty), Fixture("xtree-empty.xml"));
    LoadXML(*Empty, Fixture("xtree-empty.xml"));
    EXPECT_EQ(Empty->Count(), 0);
}

TEST(XMLTree, TreeFormLoading)
{
    // Unknown elements are skipped with everything inside them.
    auto T = TCustomTree::New<TXTestTree>();
    LoadXML(*T, "<xtestroot><folder title=\"a\"><unknown><bookmark title=\"hidden\"/></unknown>"
                "<bookmark title=\"b\">note</bookmark></folder><!-- x --><bookmark title=\"c\"/></xtestroot>");
    EXPECT_EQ(Dump(*T), QStringLiteral("folder:a\n  bookmark:b|note\nbookmark:c"));

    // Failures leave the tree as it was: another root, a syntax error.
    const QString Before = Dump(*T);
    struct Bad {
        const char* Markup;
        const char* Message;
    };
    const Bad Cases[] = {
        {"<other><bookmark title=\"x\"/></other>",
         "TXTestTree.LoadFromXMLStream:\r\nRoot element not found\r\nxtestroot"},
        {"", "TXTestTree.LoadFromXMLStream:\r\nRoot element not found\r\nxtestroot"},
        {"<xtestroot><folder></bookmark></xtestroot>",
         "TXMLTree.LoadFromStream:\r\nSyntax Error\r\nNo.3: folder != bookmark"},
    };
    for (const Bad& C : Cases) {
        SCOPED_TRACE(C.Markup);
        try {
            LoadXML(*T, QByteArray(C.Markup));
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QString::fromUtf8(C.Message));
        }
        EXPECT_EQ(Dump(*T), Before);
    }

    // A node class that fails: the tree stays as it was, nothing leaks.
    try {
        LoadXML(*T, "<xtestroot><bookmark title=\"ok\"/><folder title=\"f\"><bookmark title=\"in\"/>"
                    "<folder title=\"fail\"/></folder></xtestroot>");
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TXTestFolder.LoadFromXML:\r\nbad title\r\n"));
    }
    EXPECT_EQ(Dump(*T), Before);

    // Root names are matched in lower case, as the parser writes them.
    auto Upper = TCustomTree::New<TXTestTree>();
    Upper->RootName = QStringLiteral("XTestRoot");
    BuildSample(*Upper);
    const QByteArray Saved = SaveXML(*Upper);
    EXPECT_TRUE(Saved.contains(QByteArray("<\0X\0T\0e\0s\0t\0R\0o\0o\0t\0>\0", 22)));
    auto UpperBack = TCustomTree::New<TXTestTree>();
    UpperBack->RootName = QStringLiteral("XTestRoot");
    LoadXML(*UpperBack, Saved);
    EXPECT_EQ(Dump(*UpperBack), QString::fromUtf8(SampleDump));
}

TEST(XMLTree, SortedTreeStaysSortedOnLoad)
{
    auto T = TCustomTree::New<TXTestTree>();
    T->SetSortCompare(&CompareTitles);
    LoadXML(*T, "<xtestroot><bookmark title=\"m\"/><folder title=\"z\"><bookmark title=\"y\"/>"
                "<bookmark title=\"b\"/></folder><bookmark title=\"a\"/></xtestroot>");
    EXPECT_EQ(Dump(*T), QStringLiteral("bookmark:a\nbookmark:m\nfolder:z\n  bookmark:b\n  bookmark:y"));
}

TEST(XMLTree, LoadReportsOnlyLinkedNodes)
{
    // Whoever listens to the tree is told about nodes that are reachable from the root, each
    // once, with its subtree complete; nothing is reported for nodes of a failed load.
    auto T = TCustomTree::New<TXTestTree>();
    QStringList Seen;
    bool AllLinked = true;
    T->OnChange = [&](TCustomTree*, TCustomNode* Node, TTreeChangeKind Kind) {
        if (Kind != ckChildAdded || !Node)
            return;
        for (const TCustomNode* N = Node; !N->IsRoot(); N = N->Parent())
            AllLinked = AllLinked && N->Parent()->ChildList()->IndexOfNode(N) >= 0;
        Seen << static_cast<TXTestItem*>(Node)->Title + u'/' + QString::number(Node->ChildCount());
    };
    LoadXML(*T, "<xtestroot><folder title=\"f\"><folder title=\"g\"><bookmark title=\"in\"/></folder>"
                "<bookmark title=\"b\"/></folder><bookmark title=\"c\"/></xtestroot>");
    EXPECT_TRUE(AllLinked);
    EXPECT_EQ(Seen, QStringList({QStringLiteral("f/2"), QStringLiteral("c/0")}));

    Seen.clear();
    EXPECT_THROW(LoadXML(*T, "<xtestroot><bookmark title=\"ok\"/><folder title=\"f\"><folder title=\"g\">"
                             "<bookmark title=\"in\"/></folder><bookmark title=\"fail\"/></folder></xtestroot>"),
                 Exception);
    EXPECT_TRUE(AllLinked);
    EXPECT_EQ(Seen, QStringList());
    EXPECT_EQ(Dump(*T), QStringLiteral("folder:f\n  folder:g\n    bookmark:in\n  bookmark:b\nbookmark:c"));
}

TEST(XMLTree, StringAndFileForms)
{
    auto T = TCustomTree::New<TXTestTree>();
    BuildSample(*T);
    T->Charset = csShiftJIS;
    const QString S = T->SaveToXMLString();
    // Text without a byte-order mark, declared as UTF-16 whatever the file charset.
    EXPECT_TRUE(S.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<xtestroot>\r\n")));
    auto Back = TCustomTree::New<TXTestTree>();
    Back->LoadFromXMLString(S);
    EXPECT_EQ(Dump(*Back), QString::fromUtf8(SampleDump));
    // A string without declaration or BOM is still read as the text it is.
    Back->LoadFromXMLString(QStringLiteral("<xtestroot><bookmark title=\"日本語\"/></xtestroot>"));
    EXPECT_EQ(Dump(*Back), QStringLiteral("bookmark:日本語"));
    Back->LoadFromXMLString(QChar(0xFEFF) + QStringLiteral("<xtestroot><bookmark title=\"ü\"/></xtestroot>"));
    EXPECT_EQ(Dump(*Back), QStringLiteral("bookmark:ü"));

    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("store.xml"));
    {
        QFile Old(Name);
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
        Old.write(QByteArray(5000, 'x'));
    }
    T->Charset = csUTF16LE;
    T->SaveToXMLFile(Name);
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), Fixture("xtree-utf16.xml"));
    auto FromFile = TCustomTree::New<TXTestTree>();
    FromFile->LoadFromXMLFile(Name);
    EXPECT_EQ(Dump(*FromFile), QString::fromUtf8(SampleDump));

    EXPECT_THROW(T->SaveToXMLFile(Dir.filePath(QStringLiteral("missing/dir/x.xml"))), EFCreateError);
    EXPECT_THROW(FromFile->LoadFromXMLFile(Dir.filePath(QStringLiteral("none.xml"))), EFOpenError);
    EXPECT_EQ(Dump(*FromFile), QString::fromUtf8(SampleDump));
}

TEST(XMLTree, RaisingHandlersLeaveTheOldOrTheWholeNewTree)
{
    // A handler or a list hook that raises anywhere in a load once freed a node that was still
    // linked (heap-use-after-free). Now the tree holds either what it held before or the whole
    // new content, never part of it, and nothing leaks.
    const QByteArray Doc = "<xtestroot><folder title=\"f\"><bookmark title=\"a\"/><folder title=\"g\">"
                           "<bookmark title=\"b\"/></folder></folder><bookmark title=\"c\"/>"
                           "<bookmark title=\"d\"/></xtestroot>";
    const QString Old = QStringLiteral("folder:old\n  bookmark:x");
    for (const bool Sorted : {false, true}) {
        const QString New = Sorted ? QStringLiteral("bookmark:c\nbookmark:d\nfolder:f\n  bookmark:a\n  folder:g\n    bookmark:b")
                                   : QStringLiteral("folder:f\n  bookmark:a\n  folder:g\n    bookmark:b\nbookmark:c\nbookmark:d");
        for (const bool Hook : {false, true}) {
            bool Done = false;
            for (int K = 1; !Done && K < 50; ++K) {
                SCOPED_TRACE(testing::Message() << "sorted " << Sorted << " hook " << Hook << " at " << K);
                auto T = TCustomTree::New<TXTestTree>();
                if (Sorted)
                    T->SetSortCompare(&CompareTitles);
                T->Add(T->Add(nullptr, 1, QStringLiteral("old")), 2, QStringLiteral("x"));
                int Changes = 0;
                if (Hook)
                    T->RaiseAtAdd = K;
                else
                    T->OnChange = [&Changes, K](TCustomTree*, TCustomNode*, TTreeChangeKind) {
                        if (++Changes == K)
                            throw EXMLTree(QStringLiteral("handler"));
                    };
                bool Raised = false;
                try {
                    LoadXML(*T, Doc);
                } catch (const EXMLTree&) {
                    Raised = true;
                }
                const QString D = Dump(*T);
                EXPECT_TRUE(D == Old || D == New) << D.toStdString();
                // What is there saves and loads again whole.
                T->RaiseAtAdd = 0;
                T->OnChange = nullptr;
                auto Back = TCustomTree::New<TXTestTree>();
                if (Sorted)
                    Back->SetSortCompare(&CompareTitles);
                LoadXML(*Back, SaveXML(*T));
                EXPECT_EQ(Dump(*Back), D);
                Done = !Raised;
            }
            EXPECT_TRUE(Done);
        }
    }
}

TEST(XMLTree, DeepTreesSaveWithoutDeepStack)
{
    // The writer recursed once per level: on a small stack a tree as deep as a file may nest
    // overflowed it. It also walked to the root for every line's indentation.
    auto T = TCustomTree::New<TXTestTree>();
    TCustomNode* N = nullptr;
    for (int I = 0; I < 998; ++I)
        N = T->Add(N, 1, QString());
    T->Add(N, 2, QStringLiteral("deepest"));
    QByteArray Saved;
    QThread* Thread = QThread::create([&] { Saved = SaveXML(*T); });
    Thread->setStackSize(64 * 1024);
    Thread->start();
    ASSERT_TRUE(Thread->wait(60000));
    delete Thread;
    // The deepest node is indented by two spaces per level and reads back.
    const QString Deepest = QString(2 * 999, u' ') + QStringLiteral("<bookmark title=\"deepest\"  />\r\n");
    EXPECT_TRUE(Saved.contains(QByteArray(reinterpret_cast<const char*>(Deepest.utf16()), Deepest.size() * 2)));
    auto Back = TCustomTree::New<TXTestTree>();
    LoadXML(*Back, Saved);
    EXPECT_EQ(Back->Count(), 999);
    EXPECT_EQ(SaveXML(*Back), Saved);
}

namespace {

// Every start element of a strict reader's scan as "name title", or the reader's error.
QStringList StrictScan(const QByteArray& Bytes)
{
    QXmlStreamReader R(Bytes);
    QStringList L;
    while (!R.atEnd()) {
        if (R.readNext() == QXmlStreamReader::StartElement)
            L << R.name().toString() + u' ' + R.attributes().value(QLatin1String("title")).toString();
    }
    if (R.hasError())
        L << QStringLiteral("error: ") + R.errorString();
    return L;
}

} // namespace

TEST(XMLTree, SavedFilesAreWellFormedXML)
{
    // HTML names such as "&eacute;" are not XML: other programs' readers refused the files.
    const QString Titles[] = {
        QStringLiteral("café\u00A0€ Ωμέγα ©®™"),
        QStringLiteral("&lt;DVD版&gt; & <b> \"q\" 'a'"),
        QStringLiteral("?a=1&lt=5&copy=2&not=3"),
        QStringLiteral("日本語 〜 漢字 \U0001F600"),
    };
    auto T = TCustomTree::New<TXTestTree>();
    TCustomNode* F = T->Add(nullptr, 1, Titles[0], Titles[1]);
    for (const QString& Title : Titles)
        T->Add(F, 2, Title, Title);
    for (const uint8_t Charset : {csUTF16LE, csUTF8, csShiftJIS, csEUCJP}) {
        SCOPED_TRACE(int(Charset));
        T->Charset = Charset;
        const QByteArray Saved = SaveXML(*T);
        if (Charset == csUTF16LE || Charset == csUTF8) {
            QStringList Expected{QStringLiteral("xtestroot "), QStringLiteral("folder ") + Titles[0]};
            for (const QString& Title : Titles)
                Expected << QStringLiteral("bookmark ") + Title;
            EXPECT_EQ(StrictScan(Saved), Expected);
        } else {
            // Only numeric references stand for what the charset cannot hold.
            EXPECT_FALSE(Saved.contains("&eacute;"));
            EXPECT_TRUE(Saved.contains("&#233;"));
            EXPECT_TRUE(Saved.contains("&#128512;"));
        }
        // And the file reads back as it was, however often it is saved.
        auto Back = TCustomTree::New<TXTestTree>();
        Back->Charset = Charset;
        LoadXML(*Back, Saved);
        EXPECT_EQ(Dump(*Back), Dump(*T));
        EXPECT_EQ(SaveXML(*Back), Saved);
    }

    // A parsed document with HTML names and a declaration writes back as XML too.
    auto X = TCustomTree::New<TXMLTree>();
    TMemoryStream In(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xbel>\n"
                                "<xbel><bookmark title='caf&eacute; &amp; x' href=a><title>&lt;T&gt;&nbsp;&hellip;</title>"
                                "</bookmark></xbel>"));
    X->LoadFromStream(&In);
    TMemoryStream Out;
    X->SaveToStream(&Out);
    EXPECT_EQ(StrictScan(Out.Bytes()), QStringList({QStringLiteral("xbel "), QStringLiteral("bookmark café & x"),
                                                    QStringLiteral("title ")}));
    EXPECT_TRUE(Out.Bytes().contains("<!DOCTYPE xbel>"));
}

TEST(XMLTree, TagsAfterStartTagsCompleteLikeAnyOther)
{
    // The tag read ahead after a start tag was parsed once, without completion: a comment or
    // processing instruction holding ">" there was read as markup.
    auto T = TCustomTree::New<TXMLTree>();
    TMemoryStream In(QByteArray("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
                                "  <!-- <bookmark href=\"http://old/\"><title>old</title></bookmark> -->\n"
                                "  <bookmark href=\"http://new/\"><?pi a > b?><title>new</title></bookmark>\n"
                                "</xbel>"));
    T->LoadFromStream(&In);
    EXPECT_EQ(DumpXML(*T), QStringLiteral("<?xml version=\"1.0\"?>\n"
                                          "<xbel version=\"1.0\">\n"
                                          "  <bookmark href=\"http://new/\">\n"
                                          "    <?pi a > b?>\n"
                                          "    <title>new"));
}

TEST(XMLTree, SharedMimeDatabaseLoadsWhole)
{
    // A real, large document full of comments right after start tags: it failed with "Syntax
    // Error" after 19,860 of 41,997 elements.
    QFile File(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"));
    if (!File.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "no shared MIME database";
    }
    const QByteArray Bytes = File.readAll();
    int Strict = 0;
    QXmlStreamReader R(Bytes);
    while (!R.atEnd())
        if (R.readNext() == QXmlStreamReader::StartElement)
            ++Strict;
    ASSERT_FALSE(R.hasError());
    auto T = TCustomTree::New<TXMLTree>();
    TMemoryStream M(Bytes);
    T->LoadFromStream(&M);
    int Elements = 0;
    for (TXMLNode* N = T->GetFirstXML(); N; N = T->GetNextXML(N))
        Elements += N->TagData()->Kind == tkElement;
    EXPECT_EQ(Elements, Strict);
}

// The compact elements answer as the full parsed tag does, whichever form a node is in: the
// accessors against TagData for Latin-1 and wide attributes, bare items and quotes; an edit
// through TagData stays the node's data and reaches no other node that shared its parts.
TEST(XMLTree, CompactElementsAnswerAsTheirTags)
{
    const QByteArray Doc = QStringLiteral("<r><a x=\"1\" Y='two' bare z=\"\" w=\"日本\">text<!--c--></a>"
                                          "<a x=\"1\" Y='two' bare z=\"\" w=\"日本\"/>"
                                          "<b x=\"1\" Y='two'/><b x=\"1\" Y='two'/><c/></r>")
                               .toUtf8();
    auto T = TCustomTree::New<TXMLTree>();
    TMemoryStream M(Doc);
    T->LoadFromStream(&M);
    TXMLNode* R = T->GetFirstXML();
    ASSERT_EQ(R->ChildCount(), 5);
    for (int I = 0; I < R->ChildCount(); ++I) {
        TXMLNode* E = R->XMLChildren(I);
        const QString Markup = E->GetText();
        const QString Name = E->Name(), Text = E->Text();
        QStringList Values;
        for (const char* A : {"x", "y", "Y", "bare", "z", "w", "none"})
            Values << E->GetAttribute(QString::fromLatin1(A));
        const bool Empty = E->Empty();
        // From here on the node holds the full tag.
        TTagData* Tag = E->TagData();
        EXPECT_EQ(Tag->Name, Name);
        EXPECT_EQ(Tag->Text, Text);
        EXPECT_EQ(Tag->Empty, Empty);
        EXPECT_EQ(Tag->Kind, tkElement);
        QStringList TagValues;
        for (const char* A : {"x", "y", "Y", "bare", "z", "w", "none"})
            TagValues << Tag->GetAttribute(QString::fromLatin1(A));
        EXPECT_EQ(Values, TagValues) << I;
        EXPECT_EQ(E->GetText(), Markup) << I;
    }
    EXPECT_EQ(R->XMLChildren(0)->GetAttribute(QStringLiteral("w")), QStringLiteral("日本"));
    EXPECT_EQ(R->XMLChildren(0)->GetAttribute(QStringLiteral("y")), QStringLiteral("two"));
    EXPECT_EQ(R->XMLChildren(0)->Text(), QStringLiteral("text"));
    EXPECT_EQ(R->XMLChildren(0)->TagData()->Attributes.ToStringList(),
              (QStringList{QStringLiteral("x=\"1\""), QStringLiteral("Y='two'"), QStringLiteral("bare"),
                           QStringLiteral("z=\"\""), QStringLiteral("w=\"日本\"")}));

    // Two nodes of one load with equal attributes: an edit of one leaves the other.
    auto U = TCustomTree::New<TXMLTree>();
    TMemoryStream N(Doc);
    U->LoadFromStream(&N);
    TXMLNode* B1 = U->GetFirstXML()->XMLChildren(2);
    TXMLNode* B2 = U->GetFirstXML()->XMLChildren(3);
    B1->TagData()->Attributes.Add(QStringLiteral("more=\"3\""));
    B1->TagData()->Name = QStringLiteral("changed");
    EXPECT_EQ(B1->GetAttribute(QStringLiteral("more")), QStringLiteral("3"));
    EXPECT_EQ(B1->Name(), QStringLiteral("changed"));
    EXPECT_EQ(B2->GetAttribute(QStringLiteral("more")), QString());
    EXPECT_EQ(B2->Name(), QStringLiteral("b"));
    EXPECT_EQ(U->GetFirstXML()->XMLChildren(4)->Name(), QStringLiteral("c"));
}

// Elements without children hold no list until they get a child: adding, moving and copying
// into one works as into any element, and the document is written back the same.
TEST(XMLTree, ChildlessElementsTakeChildren)
{
    auto T = TCustomTree::New<TXMLTree>();
    TMemoryStream M(QByteArrayLiteral("<r><a/><b></b><c>t</c></r>"));
    T->LoadFromStream(&M);
    TXMLNode* R = T->GetFirstXML();
    TXMLNode* A = R->XMLChildren(0);
    TXMLNode* B = R->XMLChildren(1);
    TXMLNode* C = R->XMLChildren(2);
    EXPECT_EQ(A->GetClassID(), 0);  // a container, as before
    TXMLNode* New = T->AddXMLChild(A);
    New->TagData()->Kind = tkElement;
    New->TagData()->Name = QStringLiteral("n");
    New->TagData()->Empty = true;
    ASSERT_EQ(A->ChildCount(), 1);
    EXPECT_EQ(T->MoveTo(C, B, amAddChildLast, false), mrDone);
    ASSERT_EQ(B->ChildCount(), 1);
    EXPECT_EQ(B->XMLChildren(0), C);
    TCustomNode* Copy = T->CopyTo(New, C, amAddChildFirst, false);
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(C->ChildCount(), 1);
    EXPECT_EQ(Copy->Parent(), C);
    EXPECT_EQ(T->MoveTo(New, C, amAddChildLast, false), mrDone);
    Copy->Free();
    EXPECT_EQ(A->ChildCount(), 0);
    EXPECT_EQ(DumpXML(*T).toStdString(), "<r>\n  <a />\n  <b>\n    <c>t\n      <n />");
}

// The streaming hooks hear every node in document order, nested like the markup; a handler
// that frees what has completed leaves a parse that goes on, and elements still open at the
// end complete innermost first.
TEST(XMLTree, StreamingHooksNestAndMayFreeWhatIsComplete)
{
    auto T = TCustomTree::New<TXMLTree>();
    QStringList Heard;
    int Alive = 0;
    T->OnNodeAdded = [&](TXMLTree*, TXMLNode* N) {
        Heard << u'+' + N->Name();
        ++Alive;
    };
    T->OnNodeComplete = [&](TXMLTree*, TXMLNode* N) {
        Heard << u'-' + N->Name() + (N->Text().isEmpty() ? QString() : u'(' + N->Text() + u')');
        // Only a leaf is freed here: what is left stays readable to the end.
        if (N->ChildCount() == 0 && N->Name() != QStringLiteral("keep")) {
            N->Free();
            --Alive;
        }
    };
    TMemoryStream M(QByteArrayLiteral("<?xml version=\"1.0\"?><r><a>x<!--y--></a><b/><keep/><c><d>z</d>"));
    T->LoadFromStream(&M);
    EXPECT_EQ(Heard.join(u' ').toStdString(), ("+xml -xml +r +a -a(x) +b -b +keep -keep +c +d -d(z) -c -r"));
    EXPECT_EQ(Alive, 2);  // r and keep
    EXPECT_EQ(DumpXML(*T), QStringLiteral("<r>\n  <keep />"));
}
