// The bookmark HTML of the shipped plug-in: what the reader takes from the files exporters write
// and from hand-edited ones, the charsets, what it refuses, and the writer read back.

#include "converter/NetscapeTestSupport.h"

#include "support/Iconv.h"

using namespace Trasklet::Netscape;

namespace {

// The dump is the text the expected strings below are written in: a "# " line with the file's
// title and its extra attributes, then F for a folder, B for a bookmark and --- for a separator.
// Children sit two spaces deeper than their folder, dates print as a=, m= and v=, and a
// description stands between slashes.
QString DumpOf(const QByteArray& Html)
{
    return DumpRead(ReadNetscapeHTML, Html);
}

// A failed conversion is reported with the charset's name but doesn't stop the test; the caller
// then goes on with whatever bytes are in Out.
QByteArray Encoded(const char* Charset, const QString& Text)
{
    // The target charset comes first and the source second, which is why the text is handed over
    // as UTF-8 below.
    TestIconv Cd(Charset, "UTF-8");
    QByteArray Out;
    EXPECT_TRUE(Cd.Valid() && Cd.Convert(Text.toUtf8(), Out)) << Charset;
    return Out;
}

}  // namespace

// Comparing the whole dump pins order, nesting, dates and leftover attributes at once, so an entry
// too many fails as surely as one that is lost.
TEST(NetscapeHTML, ReadsWhatExportersAndPeopleWrite)
{
    struct Case {
        const char* Name;
        QByteArray Html;
        QString Dump;
    };
    // Two cases turn on small differences. Decoding once means &amp;lt; comes out as &lt; and not
    // as <. ADD_DATE="1700000000" becomes the date a=1700000000, while ADD_DATE="soon" stays in
    // the attribute list as add_date=soon, in its place before shortcuturl.
    const Case Cases[] = {
        {"tags and attributes in any case, single-quoted and unquoted values",
         "<dl><p><dt><a href='http://a.example/' add_date=1700000000>A</a>\n"
         "<Dt><A HREF=http://b.example/?x=1&amp;y=2 Last_Visit=\"1700000001\">B &amp; C</A>\n</dl>",
         "# \nB A <http://a.example/> a=1700000000\nB B & C <http://b.example/?x=1&y=2> v=1700000001\n"},
        {"unclosed DT, P and DD; a description over two lines; folders with their own dates",
         "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1 LAST_MODIFIED=\"5\">My marks</H1>\n"
         "<DL><p>\n  <DT><H3 ADD_DATE=\"10\" LAST_MODIFIED=\"11\" PERSONAL_TOOLBAR_FOLDER=\"true\">Bar</H3>\n"
         "  <DD>Folder text\n  <DL><p>\n    <DT><A HREF=\"http://c/\" ADD_DATE=\"1\" LAST_MODIFIED=\"2\">C</A>\n"
         "    <DD>line one\n    line two\n    <HR>\n  </DL><p>\n  <DT><A HREF=\"http://d/\">D</A>\n</DL><p>\n",
         "# My marks last_modified=5 document_title=Bookmarks\nF Bar a=10 /Folder text/ last_modified=11 personal_toolbar_folder=true\n"
         "  B C <http://c/> a=1 m=2 /line one\n    line two/\n  ---\nB D <http://d/>\n"},
        {"character references decoded once, in text and in attributes",
         "<DL><DT><A HREF=\"http://e/?q=&quot;x&quot;&amp;amp;\">&#x65E5;&#26412; caf&eacute; &amp;lt; a&lt;b</A></DL>",
         QStringLiteral("# \nB 日本 café &lt; a<b <http://e/?q=\"x\"&amp;>\n")},
        {"a title whose A is never closed ends before the next entry; a bare < is text",
         "<DL><DT><A HREF=\"http://f/\">one < two\n<DT><A HREF=\"http://g/\">G</A></DL>",
         "# \nB one < two <http://f/>\nB G <http://g/>\n"},
        {"keywords, icons and other attributes are kept in the order of the file; a date that is no "
         "number stays an attribute",
         "<DL><DT><A HREF=\"http://h/\" ADD_DATE=\"soon\" SHORTCUTURL=\"kw\" ICON=\"data:image/png;base64,AA==\" "
         "TAGS=\"a,b\" ICON_URI=\"http://h/i.ico\">H</A></DL>",
         "# \nB H <http://h/> add_date=soon shortcuturl=kw icon=data:image/png;base64,AA== tags=a,b "
         "icon_uri=http://h/i.ico\n"},
        {"comments, and the first of two attributes of one name",
         "<DL><!-- <DT><A HREF=\"http://no/\">no</A> --><DT><A HREF=\"http://i/\" HREF=\"http://j/\">I</A></DL>",
         "# \nB I <http://i/>\n"},
        {"a file cut off inside a folder keeps what came before",
         "<DL><DT><H3>Outer</H3><DL><DT><H3>Inner</H3><DL><DT><A HREF=\"http://k/\">K",
         "# \nF Outer\n  F Inner\n    B K <http://k/>\n"},
        {"a list without a heading holds its entries in the folder around it; an empty folder stays",
         "<DL><DT><H3>Empty</H3><DL></DL><DL><DT><A HREF=\"http://l/\">L</A></DL></DL>",
         "# \nF Empty\nB L <http://l/>\n"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(DumpOf(C.Html), C.Dump) << C.Name;
}

// Exports are sloppy and are read as far as they go; one that ends inside a tag or with a list
// still open is most likely cut short, and the reader says so.
TEST(NetscapeHTML, AFileThatEndsInsideATagOrAnOpenListIsReadAndToldAsCut)
{
    // Both messages are compared in full, so a change of the reader's wording has to be made here
    // too.
    const QString InTag = QStringLiteral("ファイルがタグの途中で終わっています");
    const QString InList = QStringLiteral("ファイルがフォルダの一覧の途中で終わっています (閉じていない <DL> があります)");
    struct Case {
        const char* Name;
        QByteArray Html;
        // Empty for a file that is whole.
        QString Warning;
    };
    // An open list is told by counting: the headless case opens two DLs and closes one, so it is
    // cut although no folder is involved. The tag cases after the first two close their list, or
    // break off within its end tag, so that the unfinished tag is what gets told.
    const Case Cases[] = {
        {"whole", "<DL><DT><H3>F</H3><DL><DT><A HREF=\"http://a/\">A</A></DL></DL><p>\n", QString()},
        {"whole, without the closing P and newline", "<DL><DT><A HREF=\"http://a/\">A</A></DL>", QString()},
        {"inside a folder's list", "<DL><DT><H3>F</H3><DL><DT><A HREF=\"http://a/\">A</A>\n", InList},
        {"inside the file's own list", "<DL><DT><A HREF=\"http://a/\">A</A>\n<DT><A HREF=\"http://b/\">B", InList},
        {"inside a headless list", "<DL><DL><DT><A HREF=\"http://a/\">A</A></DL>", InList},
        {"inside a start tag", "<DL><DT><A HREF=\"http://a/\">A</A></DL><DT><A HREF=\"http://b/", InTag},
        {"inside an end tag", "<DL><DT><A HREF=\"http://a/\">A</A></DL", InTag},
        {"right after a <", "<DL><DT><A HREF=\"http://a/\">A</A></DL><", InTag},
        {"inside a comment", "<DL><DT><A HREF=\"http://a/\">A</A></DL><!-- the end", InTag},
    };
    for (const Case& C : Cases) {
        // A new tree for each case, so the check for children below can't be met by entries of the
        // case before.
        TBookmarkFile File;
        // Starts with a text no case expects: a reader that left Warning alone for a whole file
        // would fail the two "whole" cases.
        QString Error, Warning = QStringLiteral("stale");
        // Being cut is a warning and no error, so the read still answers true.
        EXPECT_TRUE(ReadNetscapeHTML(C.Html, File, Error, Warning)) << C.Name;
        EXPECT_EQ(Warning, C.Warning) << C.Name;
        // The bookmark that stands before the cut has to survive it.
        EXPECT_FALSE(File.Root.Children.empty()) << C.Name;
    }
    // The exports of real programs are whole; the fixture cut from one is not.
    for (const char* Whole : {"falkon-export.html", "toolbar-export.html", "euc-jp-meta.html", "utf16-bom.html"}) {
        TBookmarkFile File;
        QString Error, Warning;
        EXPECT_TRUE(ReadNetscapeHTML(FixtureBytes(Whole), File, Error, Warning)) << Whole;
        EXPECT_TRUE(Warning.isEmpty()) << Whole << ": " << Warning.toStdString();
    }
    TBookmarkFile File;
    QString Error, Warning;
    EXPECT_TRUE(ReadNetscapeHTML(FixtureBytes("cut-export.html"), File, Error, Warning));
    EXPECT_EQ(Warning, InList);
}

// A TITLE that says otherwise than the H1 is kept beside it and written back as the TITLE.
TEST(NetscapeHTML, ATitleThatDiffersFromTheH1IsKept)
{
    const QByteArray Html = FixtureBytes("toolbar-export.html");
    // Called on the spot so that File can be const; this form of the reader takes no Warning.
    const TBookmarkFile File = [&] {
        TBookmarkFile F;
        QString Error;
        EXPECT_TRUE(ReadNetscapeHTML(Html, F, Error));
        return F;
    }();
    // Just the header line is of interest: the H1 gives the title, and the differing TITLE goes
    // into document_title.
    EXPECT_EQ(DumpFile(File).section(u'\n', 0, 0), QStringLiteral("# Bookmarks Menu document_title=Bookmarks"));
    const QByteArray Written = WriteNetscapeHTML(File);
    EXPECT_TRUE(Written.contains("<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>")) << Written.toStdString();
    // The same title twice, or none besides the H1, is kept as it was.
    EXPECT_EQ(DumpOf("<TITLE>Same</TITLE><H1>Same</H1><DL></DL>"), QStringLiteral("# Same\n"));
    // With no H1 the TITLE becomes the title itself, and no document_title is added.
    EXPECT_EQ(DumpOf("<TITLE>Only</TITLE><DL></DL>"), QStringLiteral("# Only\n"));
    EXPECT_EQ(DumpOf("<H1>Heading</H1><DL></DL>"), QStringLiteral("# Heading\n"));
}

TEST(NetscapeHTML, JapaneseTitlesInEveryCharsetAFileNamesOrUses)
{
    const QString Title = QStringLiteral("日本語のページ");
    // Only the title is passed in encoded. The markup around it is ASCII, whose bytes are the same
    // in CP932, EUC-JP and UTF-8, so the joined bytes are one valid file. That doesn't hold for
    // UTF-16, where the finished file is converted as a whole.
    const auto File = [](const QByteArray& Meta, const QByteArray& Encoded) -> QByteArray {
        return Meta + "<DL><DT><A HREF=\"http://x/\">" + Encoded + "</A></DL>";
    };
    struct Case {
        const char* Name;
        QByteArray Html;
    };
    // Shift_JIS without META can be told from UTF-8 by its bytes: 日 is 93 FA in CP932, and 93
    // can't begin a UTF-8 character.
    const Case Cases[] = {
        {"Shift_JIS by META",
         File("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">", Encoded("CP932", Title))},
        {"EUC-JP by META charset",
         File("<meta charset='euc-jp'>", Encoded("EUC-JP", Title))},
        {"UTF-8 by META", File("<META CONTENT=\"text/html; charset=UTF-8\">", Title.toUtf8())},
        {"UTF-8 without META", File("", Title.toUtf8())},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + File("", Title.toUtf8())},
        {"Shift_JIS without META (not UTF-8)", File("", Encoded("CP932", Title))},
        {"UTF-16LE with byte-order mark", Utf16WithMark(QString::fromUtf8(File("", Title.toUtf8())))},
        {"UTF-16BE with byte-order mark", Utf16WithMark(QString::fromUtf8(File("", Title.toUtf8())), true)},
    };
    // One expected dump serves every case, since the charset must leave no trace in the tree.
    for (const Case& C : Cases)
        EXPECT_EQ(DumpOf(C.Html), QStringLiteral("# \nB ") + Title + QStringLiteral(" <http://x/>\n")) << C.Name;
}

TEST(NetscapeHTML, RefusesWhatIsNoBookmarkFileAndKeepsTheTree)
{
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Reason;
    };
    // The picture needs its length of 20 given, as the constructor would otherwise stop at the
    // first NUL and lose the <DL> at the end. With that <DL> in place, the refusal can't be put
    // down to a missing list.
    const Case Cases[] = {
        {"empty", "", QStringLiteral("<DL> がありません")},
        {"a page without a list", "<html><body><a href=\"http://x/\">x</a></body></html>",
         QStringLiteral("<DL> がありません")},
        {"XBEL", "<?xml version=\"1.0\"?><xbel><bookmark href=\"http://x/\"/></xbel>",
         QStringLiteral("<DL> がありません")},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR<DL>", 20), QStringLiteral("テキストファイルではありません")},
        {"folders nested deeper than any exporter writes", QByteArray("<DL><DT><H3>f</H3>").repeated(MaxDepth + 1),
         QStringLiteral("入れ子が深すぎます")},
    };
    for (const Case& C : Cases)
        ExpectRefused(ReadNetscapeHTML, C.Name, C.Bytes, C.Reason);
    TBookmarkFile File;
    QString Error;
    // The other side of the limit: this input has as many <DL>s as the refused one, MaxDepth + 1,
    // but one folder fewer, so it is headings that count towards the depth.
    EXPECT_TRUE(ReadNetscapeHTML(QByteArray("<DL><DT><H3>f</H3>").repeated(MaxDepth) + "<DL>", File, Error))
        << Error.toStdString();
    // Lists without headings open no folder, however many there are.
    EXPECT_TRUE(ReadNetscapeHTML(QByteArray("<DL>").repeated(100000), File, Error)) << Error.toStdString();
}

TEST(NetscapeHTML, WhatTheWriterWritesReadsBackTheSame)
{
    const TBookmarkFile File = EveryFieldTree();
    TBookmarkFile Back;
    QString Error;
    // An ASSERT, because comparing a tree that wasn't read would only add noise.
    ASSERT_TRUE(ReadNetscapeHTML(WriteNetscapeHTML(File), Back, Error)) << Error.toStdString();
    // The dumps come first since a mismatch shows the differing text, where the comparison of the
    // trees says no more than false.
    EXPECT_EQ(DumpFile(Back), DumpFile(File));
    EXPECT_TRUE(Back == File);
}
