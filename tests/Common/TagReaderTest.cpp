#include "Common/TagReader.h"
#include "RUV/RuvStringReader.h"
#include "support/Timing.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

static void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

QString Describe(const TTagData& T)
{
    QString S = QString::number(T.Kind) + u' ' + (T.IsEndTag ? u"/" : u"") + T.Name;
    if (T.Empty)
        S += QStringLiteral(" E");
    if (T.Attributes.Count() > 0)
        S += QStringLiteral(" [") + T.Attributes.ToStringList().join(u' ') + u']';
    if (!T.Text.isEmpty())
        S += QStringLiteral(" T=") + T.Text;
    if (!T.TailText.isEmpty())
        S += QStringLiteral(" Tail=") + T.TailText;
    return S;
}

// A tokenizer opened on Data (charset 0 when it has no BOM); Lead holds the text before the
// first tag.
struct TTokenStream {
    explicit TTokenStream(const QByteArray& Data) : M(Data)
    {
        R.Open(&M);
        Tok.Open(&R, Lead);
    }
    TMemoryStream M;
    TStringReader R;
    TTagTokenizer Tok;
    QString Lead;
};

// Every token of Data, read in charset 0 when it has no BOM.
QStringList Tokenize(const QByteArray& Data, QString* Lead = nullptr)
{
    TTokenStream T(Data);
    if (Lead)
        *Lead = T.Lead;
    QStringList Out;
    for (int Guard = 0; Guard < 1000 && T.Tok.Next(); ++Guard)
        Out << Describe(*T.Tok.TagData());
    return Out;
}

} // namespace

TEST(TagReader, TokenTable)
{
    struct Case {
        const char* Markup;
        QStringList Tokens;
    };
    const Case Cases[] = {
        // ">" inside a quoted element value is part of the value, as XML has it; a quote opens
        // a value only where a value begins.
        {"<a href='x>y'>t</a>", {"0 a [href='x>y'] T=t", "0 /a"}},
        {"<a href=\"javascript:if(a>b)f()\" id=\"1\">t</a>",
         {"0 a [href=\"javascript:if(a>b)f()\" id=\"1\"] T=t", "0 /a"}},
        {"<a x = \"1>2\" y='\"'/><b/>", {"0 a E [x=\"1>2\" y='\"']", "0 b E"}},
        {"<a title=don't>x</a><b>", {"0 a [title=don't] T=x", "0 /a", "0 b"}},
        {"<a x=\"q\" \"y>z</a>", {"0 a [x=\"q\" \"y] T=z", "0 /a"}},
        {"<s/><a href='open>rest", {"0 s E", "0 a [href='open>rest]"}},
        {"<br/><BR /></Folder>", {"0 br E", "0 br E", "0 /folder"}},
        {"<a x=1 y = \"2\" z>", {"0 a [x=1 y=\"2\" z]"}},
        {"<a x=\"\" y= 'q r' z=\"open>", {"0 a [x=\"\" y='q r' z=\"open]"}},
        {"<a x=1 x=2>", {"0 a [x=1 x=2]"}},
        // A comment may hold ">"; its tail text is kept.
        {"<!-- a > b --> tail <x>", {"1 !-- E T=!-- a > b -- Tail=tail", "0 x"}},
        {"<![CDATA[x]]>", {"2 cdata E T=x"}},
        {"<![CDATA[a[b]]]>", {"2 cdata E T=a[b]"}},
        {"<![CDATA[ if (a>b) ]]>", {"2 cdata E T= if (a>b) "}},
        // CDATA right after a start tag is the element's text, not a token of its own.
        {"<s><![CDATA[a<b>c]]></s>", {"0 s T=a<b>c", "0 /s"}},
        {"<s> x <![CDATA[y]]></s>", {"0 s T=x", "2 cdata E T=y", "0 /s"}},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", {"3 xml E [version=\"1.0\" encoding=\"UTF-8\"]", "0 r E"}},
        {"<!DOCTYPE html>", {"4 !doctype E [html]"}},
        {"<!DOCTYPE x [ <!ENTITY e 'v'> ]><x/>", {"4 !doctype E [x] T= <!ENTITY e 'v'> ", "0 x E"}},
        {"<!ENTITY e \"a>b\">", {"4 !entity E [e \"a>b\"]"}},
        // Every tag carries the trimmed text that follows it.
        {"<a> one <b/> two </a> three", {"0 a T=one", "0 b E T=two", "0 /a T=three"}},
        // Whitespace-only content: the next tag is read ahead and still comes as its own token.
        {"<a>  \r\n </a>", {"0 a", "0 /a"}},
        // An unclosed tag runs to the end.
        {"<a><b c='1", {"0 a", "0 b [c='1]"}},
        {"<A HREF=X>", {"0 a [HREF=X]"}},
        {"<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">",
         {"0 meta [http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"]"}},
        {"plain text only", {}},
        {"", {}},
        // The tag read ahead after a start tag and blanks completes like every other tag, and
        // every token starts from nothing (an empty tag has no name of its own).
        {"<r> <!-- a > b --><x/></r>", {"0 r", "1 !-- E T=!-- a > b --", "0 x E", "0 /r"}},
        {"<r>\n<?pi a > b?><x/>", {"0 r", "3 pi E [a > b]", "0 x E"}},
        {"<r> <!DOCTYPE x \"a>b\"><x/>", {"0 r", "4 !doctype E [x \"a>b\"]", "0 x E"}},
        {"<r> <![CDATA[a>b]]></r>", {"0 r T=a>b", "0 /r"}},
        {"<r/> <>x", {"0 r E", "1  Tail=x"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Markup);
        EXPECT_EQ(Tokenize(QByteArray(C.Markup)), C.Tokens);
    }
}

TEST(TagReader, UnclosedTagsCompleteInLinearTime)
{
    // A declaration whose quote never closes was parsed whole again for every ">" appended:
    // 160 KB took 16.5 s in a release build. Each unclosed form is timed against the same bytes
    // with the form closed at the end, which is read in one pass, on the same machine at the same
    // time; the better of two rounds each counts.
    const QByteArray Tail = QByteArray("a>").repeated(40000);
    const struct {
        const char* Open;
        const char* Close;
    } Cases[] = {
        {"<r>x<!DOCTYPE x \"", "\">"}, {"<r>x<!DOCTYPE x '", "'>"}, {"<r>x<!DOCTYPE x [", "]>"},
        {"<r>x<!-- ", "-->"},          {"<r>x<![CDATA[", "]]>"},   {"<r>x<?pi ", "?>"},
        {"<r> <!DOCTYPE x \"", "\">"}, {"<r>x<a b=\"", "\">"},     {"<r> <a b='", "'>"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Open);
        const QByteArray Unclosed = C.Open + Tail;
        const auto ReadSeconds = [&](bool Closed) {
            const QByteArray In = Closed ? Unclosed + C.Close : Unclosed;
            QElapsedTimer Timer;
            Timer.start();
            TTokenStream T(In);
            EXPECT_TRUE(T.Tok.Next());
            EXPECT_TRUE(T.Tok.Next());
            if (!Closed) {
                // The unterminated tag takes the rest of the stream (the final ">" ends it and
                // is not part of it).
                EXPECT_EQ(T.Tok.TagText().size(), In.size() - (In.indexOf('<', 1) + 1) - 1);
                EXPECT_FALSE(T.Tok.Next());
            }
            return Timer.nsecsElapsed() / 1e9;
        };
        const auto [UnclosedSeconds, ClosedSeconds] = BetterOfTwoRoundsInTurn([&](bool Closed) { return ReadSeconds(!Closed); });
        EXPECT_LT(UnclosedSeconds, 4 * ClosedSeconds + 0.25) << ClosedSeconds << " s closed";
    }
}

TEST(TagReader, LeadTextPendingAndTailText)
{
    QString Lead;
    Tokenize("lead <a/>", &Lead);
    EXPECT_EQ(Lead, QStringLiteral("lead "));

    TTokenStream T(QByteArray("<a>\r\n</a>after<b>"));
    TTagTokenizer& Tok = T.Tok;
    ASSERT_TRUE(Tok.Next());
    EXPECT_EQ(Tok.TagData()->Name, QStringLiteral("a"));
    EXPECT_EQ(Tok.TagData()->Text, QString());
    EXPECT_EQ(Tok.Pending(), QStringLiteral("/a"));
    ASSERT_TRUE(Tok.Next());
    EXPECT_TRUE(Tok.TagData()->IsEndTag);
    EXPECT_EQ(Tok.TagText(), QStringLiteral("/a"));
    EXPECT_EQ(Tok.Text(), QStringLiteral("after"));
    EXPECT_EQ(Tok.TagData()->Text, QStringLiteral("after"));
    EXPECT_EQ(Tok.Pending(), QString());
    ASSERT_TRUE(Tok.Next());
    EXPECT_EQ(Tok.TagData()->Name, QStringLiteral("b"));
    EXPECT_FALSE(Tok.Next());
}

TEST(TagReader, ParseAttributesAndSource)
{
    TTagData T;
    ASSERT_TRUE(T.Parse(QStringLiteral("a x=1 y = \"2\" z e=\"\"")));
    EXPECT_EQ(T.GetAttribute(QStringLiteral("Y")), QStringLiteral("2"));
    EXPECT_EQ(T.GetAttribute(QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(T.GetAttribute(QStringLiteral("z")), QString());
    EXPECT_EQ(T.GetAttribute(QStringLiteral("missing")), QString());
    T.Text = QStringLiteral("body");
    // Bare items and items whose value is "" are left out.
    EXPECT_EQ(T.GetSource(), QStringLiteral("<a x=1 y=\"2\">body"));

    struct Case {
        const char* Tag;
        const char* Source;
    };
    const Case Cases[] = {
        {"?xml version=\"1.0\" encoding=\"UTF-8\"?", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"br/", "<br />"},
        {"/Folder", "</folder>"},
        {"!-- c --", "<!-- c -->"},
        {"![CDATA[x]]", "<![cdata[x]]>"},
        {"!DOCTYPE x SYSTEM \"a.dtd\" [<!ENTITY e 'v'>]", "<!DOCTYPE x SYSTEM \"a.dtd\" [<!ENTITY e 'v'>]>"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Tag);
        TTagData D;
        ASSERT_TRUE(D.Parse(QString::fromUtf8(C.Tag)));
        EXPECT_EQ(D.GetSource(), QString::fromUtf8(C.Source));
        TTagData Copy;
        Copy.Assign(D);
        EXPECT_EQ(Copy.GetSource(), QString::fromUtf8(C.Source));
    }

    // Incomplete texts ask for more.
    TTagData I;
    EXPECT_FALSE(I.Parse(QStringLiteral("!-- open")));
    EXPECT_FALSE(I.Parse(QStringLiteral("![CDATA[x]")));
    EXPECT_FALSE(I.Parse(QStringLiteral("?xml a='1'")));
    EXPECT_FALSE(I.Parse(QStringLiteral("!ENTITY e \"a")));
    EXPECT_FALSE(I.Parse(QStringLiteral("!D")));
    // An element whose quoted value is still open asks for more too, and holds what it has.
    EXPECT_FALSE(I.Parse(QStringLiteral("a b=\"open")));
    EXPECT_EQ(I.Name, QStringLiteral("a"));
    EXPECT_EQ(I.GetAttribute(QStringLiteral("b")), QStringLiteral("\"open"));
    EXPECT_TRUE(I.Parse(QStringLiteral("a b=\"x>y\" c='\"'")));

    TTagData Upper;
    Upper.NameCase = ncUpper;
    ASSERT_TRUE(Upper.Parse(QStringLiteral("Item")));
    EXPECT_EQ(Upper.Name, QStringLiteral("ITEM"));
    TTagData Kept;
    Kept.NameCase = ncKeep;
    ASSERT_TRUE(Kept.Parse(QStringLiteral("Item")));
    EXPECT_EQ(Kept.Name, QStringLiteral("Item"));

    EXPECT_EQ(ExtractBracketText(QStringLiteral("![CDATA[a[b]]")), QStringLiteral("a[b"));
    EXPECT_EQ(ExtractBracketText(QStringLiteral("![")), QString());
    EXPECT_EQ(ExtractBracketText(QStringLiteral("!x y")), QString());
    EXPECT_EQ(FindBracket(QStringLiteral("ab[c")), 2);
    EXPECT_EQ(FindBracket(QStringLiteral("abc")), -1);
}

TEST(TagReader, CharsetFromNameAndSniff)
{
    struct NameCase {
        const char* Name;
        int Charset;
    };
    const NameCase Names[] = {
        {"", 0}, {"UTF-16", 4}, {"utf-16le", 4}, {"Shift_JIS", 0}, {"x-sjis", 0}, {"ISO-2022-JP", 0},
        {"EUC-JP", 1}, {"EUC_JP", 1}, {"x-euc-jp", 1}, {"UTF-8", 2}, {"ISO-8859-1", 2},
        {"text/html; charset=Shift_JIS", 0},
    };
    for (const NameCase& C : Names) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(CharsetFromName(QString::fromUtf8(C.Name)), C.Charset);
    }

    struct SniffCase {
        QByteArray Data;
        int Charset;
    };
    const SniffCase Sniffs[] = {
        {QByteArray("\xFF\xFE<\0?\0", 6), 4},
        {QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"), 2},
        {"<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a/>", 1},
        {"<?xml version=\"1.0\" encoding=\"EUC_JP\" ?><a/>", 1},
        {"<?xml version='1.0' encoding='windows-1252'?>", 2},
        {"<html><head><META http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">", 0},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">", 1},
        {"<html><head><meta charset=\"utf-8\"><title>x</title>", 2},
        // Markup readable byte by byte cannot be UTF-16: read as UTF-8, as browsers do.
        {"<html><head><meta charset=\"UTF-16\"><title>x</title>", 2},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16\">", 2},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", 2},
        {"<html><head><title>\x93\xfa\x96\x7b</title></head>", 0},
        // Nothing names the charset: valid UTF-8 beyond ASCII is UTF-8, plain ASCII stays default.
        {"<xbel><title>DVD\xe7\x89\x88</title></xbel>", 2},
        {"<xbel><title>DVD</title></xbel>", 0},
        {"\xe6\x97\xa5\xe6\x9c\xac<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 2},
        {"", 0},
    };
    for (const SniffCase& C : Sniffs) {
        SCOPED_TRACE(C.Data.toStdString());
        TMemoryStream M(C.Data);
        EXPECT_EQ(SniffCharset(&M), C.Charset);
        EXPECT_EQ(M.Position(), 0);
    }

    // Only the first 100 tokens are looked at.
    QByteArray Late;
    for (int I = 0; I < 100; ++I)
        Late += "<p>x</p>";
    Late += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">";
    TMemoryStream M(Late);
    EXPECT_EQ(SniffCharset(&M), 0);

    // The position the stream had is kept.
    TMemoryStream P(QByteArray("xx<?xml encoding=\"UTF-8\"?>"));
    P.Seek(2, soFromBeginning);
    EXPECT_EQ(SniffCharset(&P), 2);
    EXPECT_EQ(P.Position(), 2);
}

TEST(TagReader, StreamEndingInOpenBracket)
{
    // A "<" with nothing after it still opens a tag: the last token is an empty one of kind 1.
    // An empty tag read ahead after a start tag is a token as well, so the text after it is not
    // taken for a tag. Each case runs in Shift_JIS and in UTF-16LE.
    struct Case {
        const char* Markup;
        QStringList Tokens;  // tag texts of all tokens
        QString LastText;    // raw text after the last token
    };
    const Case Cases[] = {
        {"<", {""}, ""},
        {"x<", {""}, ""},
        {"<a>t<", {"a", ""}, ""},
        {"<a><", {"a", ""}, ""},
        {"<a/> <", {"a/", ""}, ""},
        {"<!-- c --><", {"!-- c --", ""}, ""},
        {"<a><>b</a>", {"a", "", "/a"}, ""},
        {"<a>t", {"a"}, "t"},
        {"<a>", {"a"}, ""},
        {"<a>  ", {"a"}, "  "},
        {"x", {}, ""},
    };
    for (const Case& C : Cases) {
        for (const bool Wide : {false, true}) {
            SCOPED_TRACE(std::string(C.Markup) + (Wide ? " (UTF-16LE)" : ""));
            QByteArray Data(C.Markup);
            if (Wide) {
                const QString S = QString::fromLatin1(C.Markup);
                Data = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(S.utf16()), S.size() * 2);
            }
            TTokenStream T(Data);
            TTagTokenizer& Tok = T.Tok;
            QStringList Tags;
            for (int Guard = 0; Guard < 100 && Tok.Next(); ++Guard)
                Tags << Tok.TagText();
            EXPECT_EQ(Tags, C.Tokens);
            if (!Tags.isEmpty() && Tags.last().isEmpty()) {
                EXPECT_EQ(Tok.TagData()->Kind, tkComment);
                EXPECT_EQ(Tok.TagData()->Text, QString());
            }
            if (!Tags.isEmpty()) {
                EXPECT_EQ(Tok.Text(), C.LastText);
            }
            EXPECT_FALSE(Tok.Next());
        }
    }

    // The empty tag of "<a><>b" carries the text after it as its tail.
    TTokenStream T(QByteArray("<a><>b</a>"));
    TTagTokenizer& Tok = T.Tok;
    ASSERT_TRUE(Tok.Next());
    ASSERT_TRUE(Tok.Next());
    EXPECT_EQ(Tok.TagData()->Kind, tkComment);
    EXPECT_EQ(Tok.TagData()->TailText, QStringLiteral("b"));
}
