#include "Common/XMLTrees.h"
#include "RUV/RuvHTTP.h"

#include <QFile>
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
        // A comment inside an element is appended to its text, a later CDATA section replaces it.
        {"<r>x<!-- c --></r>", "<r>x!-- c --"},
        {"<r><s>old<![CDATA[a<b]]></s></r>", "<r>\n  <s>a&lt;b"},
        {"<r><s><![CDATA[a&b]]></s></r>", "<r>\n  <s>a&amp;b"},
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
