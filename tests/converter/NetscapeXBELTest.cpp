// The XBEL side of the shipped plug-in: files other programs wrote (GLib's GBookmarkFile, KDE's
// bookmark library), encodings, other owners' metadata, what it refuses, and what it writes.

#include "converter/NetscapeTestSupport.h"
#include "converter/plugins/NetscapeQuickXml.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <random>
#include <vector>

using namespace Trasklet::Netscape;

namespace {

// A refused document comes back as "error: " and the reason, so a comparison with an expected dump
// fails with the reader's own message in view.
QString DumpOf(const QByteArray& Xml)
{
    return DumpRead(ReadXBEL, Xml);
}

}  // namespace

// Whole dumps are compared, so the order of items, their indentation and the order of the extra
// attributes all count. Dates are whole seconds: m=1797489755 is 2026-12-17T06:42:35Z, while the
// kept GLib markup still holds its microseconds as text.
TEST(NetscapeXBEL, ReadsTheFilesOfGLibAndKDE)
{
    // Written by a small program against GLib's GBookmarkFile: dates (one with microseconds),
    // descriptions, groups (the HTML's TAGS), and the rest of GLib's metadata kept as markup.
    EXPECT_EQ(DumpOf(FixtureBytes("glib-bookmarks.xbel")),
              QStringLiteral("# Recent places /Written through GBookmarkFile/\n"
                             "B GTK docs & API <https://www.gtk.org/docs/> a=1600000000 m=1797489755 v=1600000900 "
                             "/Reference <manuals>/ freedesktop_metadata=<mime:mime-type type=\"text/html\"/>"
                             "<bookmark:applications><bookmark:application name=\"gedit\" exec=\"'gedit %u'\" "
                             "modified=\"2026-12-17T06:42:35.596633Z\" count=\"1\"/></bookmark:applications>\n"
                             "B 報告書 <file:///home/user/%E6%96%87%E6%9B%B8/report.odt> a=1650000000 m=1797489755 "
                             "v=1650000120 tags=Office freedesktop_metadata=<mime:mime-type "
                             "type=\"application/vnd.oasis.opendocument.text\"/><bookmark:applications>"
                             "<bookmark:application name=\"libreoffice\" exec=\"'soffice %u'\" "
                             "modified=\"2026-12-17T06:42:35.596640Z\" count=\"1\"/></bookmark:applications>\n"
                             "B Example \"quoted\" <https://example.org/?a=1&b=2> a=1700000000 m=1797489755 "
                             "v=1700003600 freedesktop_metadata=<mime:mime-type type=\"text/html\"/>"
                             "<bookmark:applications><bookmark:application name=\"firefox\" exec=\"'firefox %u'\" "
                             "modified=\"2026-12-17T06:42:35.596642Z\" count=\"1\"/></bookmark:applications>"
                             "<bookmark:icon href=\"text-html\" type=\"image/png\"/>\n"));
    // Written by KDE's bookmark editor when it imported the Falkon export: a wrapping folder,
    // a separator and an empty folder, icon names. KDE kept the "&amp;" of one address as text.
    const QString Kde = DumpOf(FixtureBytes("kde-bookmarks.xml"));
    // The suffix that five of the bookmarks share; the single arg() call below puts it in at each
    // %1. The addresses hold percent escapes that arg() also takes for place markers, such as %97
    // and %20. They survive because arg() replaces only the lowest number. A second arg() call
    // would damage the "%9C" of the Japanese address.
    const QString NoIcon = QStringLiteral(" freedesktop_metadata=<bookmark:icon name=\"\"/>");
    // The root has no title here, so its line is "# " with the trailing blank and nothing after
    // it.
    EXPECT_EQ(Kde, QStringLiteral("# \n"
                                  "F Mozilla Bookmarks freedesktop_metadata=<bookmark:icon name=\"mozilla\"/>\n"
                                  "  F Bookmarks Toolbar\n"
                                  "  F Bookmarks Menu\n"
                                  "  F Unsorted Bookmarks\n"
                                  "    F HTML Import\n"
                                  "      F Reading\n"
                                  "        B Debian & friends <https://www.debian.org/>%1\n"
                                  "        ---\n"
                                  "        B 日本 - ウィキペディア <https://ja.wikipedia.org/wiki/%E6%97%A5%E6%9C%AC>%1\n"
                                  "        F Deeper\n"
                                  "          B Qt \"framework\" <https://www.qt.io/?a=1&amp;b=2>%1\n"
                                  "      F Empty folder\n"
                                  "      B KDE <https://kde.org/>%1\n"
                                  "      B Example <http://example.com/path?q=%20x>%1\n")
                       .arg(NoIcon))
        << Kde.toStdString();
    // The plug-in's XBEL of an HTML file with a toolbar folder, a keyword and an icon, edited
    // and saved by KDE's bookmark editor: KDE kept the plug-in's metadata.
    EXPECT_EQ(DumpOf(FixtureBytes("kde-resaved.xml")),
              QStringLiteral("# Bookmarks\n"
                             "F Toolbar a=1700000000 /Links on the bar/ personal_toolbar_folder=true last_modified=1700000500\n"
                             "  B Debian <https://www.debian.org/> a=1700000100 m=1700000200 v=1700000900 "
                             "/The universal OS / shortcuturl=deb icon=data:image/png;base64,iVBORw0KGgo=\n"
                             "  ---\n"
                             "  B ウィキペディア <https://ja.wikipedia.org/> a=1700000300\n"));
}

// One text in three encodings must give one and the same tree, so the expected dump is written
// once.
TEST(NetscapeXBEL, EncodingsMetadataOfOwnersAndAliases)
{
    // The only place marker is the encoding name, which each call below fills in to match the
    // bytes it makes. The bookmark has an icon from two metadata owners, and one bookmark sits
    // inside an element of a foreign namespace. One alias has a target and one has none.
    const QString Doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"%1\"?>\r\n"
        "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
        "\"http://www.python.org/topics/xml/dtds/xbel-1.0.dtd\">\r\n"
        "<xbel version=\"1.0\">\r\n"
        "  <title>ブックマーク</title>\r\n"
        "  <folder folded=\"no\" added=\"2023-11-15T07:13:20+09:00\">\r\n"
        "    <title>Links</title>\r\n"
        "    <info>\r\n"
        "      <metadata owner=\"http://wendlarix.quendrel.example/folder/info/1.0/\" toolbar=\"1\" />\r\n"
        "    </info>\r\n"
        "    <bookmark href=\"http://a/\" id=\"7\" added=\"1970-01-01T00:00:10Z\">\r\n"
        "      <title>A</title>\r\n"
        "      <info>\r\n"
        "        <metadata owner=\"http://wendlarix.quendrel.example/bookmark/info/1.0/\" icon=\"data:image/x-icon;base64,AA==\" />\r\n"
        "        <metadata owner=\"http://trasklet.quendrel.example/netscape/1.0/\" shortcuturl=\"kw\" icon=\"data:own\" />\r\n"
        "      </info>\r\n"
        "    </bookmark>\r\n"
        "    <other:thing xmlns:other=\"urn:x\"><bookmark href=\"http://hidden/\"/></other:thing>\r\n"
        "  </folder>\r\n"
        "  <alias ref=\"7\"/>\r\n"
        "  <alias ref=\"missing\"/>\r\n"
        "  <separator/>\r\n"
        "</xbel>\r\n");
    // The folder's 07:13:20+09:00 is 22:13:20Z of the day before, which is 1700000000. The foreign
    // toolbar="1" turns into personal_toolbar_folder=true. Of the two icons the one in the
    // plug-in's own metadata wins, giving data:own. The alias to 7 becomes a full copy of that
    // bookmark at its own level. The alias without a target and the bookmark inside other:thing
    // leave nothing.
    const QString Expected = QStringLiteral(
        "# ブックマーク\n"
        "F Links a=1700000000 personal_toolbar_folder=true\n"
        "  B A <http://a/> a=10 shortcuturl=kw icon=data:own\n"
        "B A <http://a/> a=10 shortcuturl=kw icon=data:own\n"
        "---\n");
    // Wendlarix writes UTF-16 little-endian after a byte-order mark.
    EXPECT_EQ(DumpOf(Utf16WithMark(Doc.arg(QStringLiteral("UTF-16")))), Expected);
    EXPECT_EQ(DumpOf(Doc.arg(QStringLiteral("UTF-8")).toUtf8()), Expected);
    // The three bytes in front are the UTF-8 byte-order mark; they must not count as text before
    // the XML declaration.
    EXPECT_EQ(DumpOf("\xEF\xBB\xBF" + Doc.arg(QStringLiteral("UTF-8")).toUtf8()), Expected);
}

// ExpectRefused also checks that the tree passed in stays untouched, so a reader that fills the
// caller's tree before it has seen the whole document fails here.
TEST(NetscapeXBEL, RefusesWhatIsNoXBEL)
{
    // Reason need only be a part of the message, which leaves the wording of the XML parser's own
    // details open.
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Reason;
    };
    const Case Cases[] = {
        {"empty", "", QStringLiteral("XML として読めません")},
        {"bookmark HTML", FixtureBytes("falkon-export.html"), QStringLiteral("XBEL ではありません (最上位の要素が <META> です)")},
        {"another document", "<?xml version=\"1.0\"?><html><body/></html>", QStringLiteral("最上位の要素が <html> です")},
        {"cut short", "<xbel><folder><title>x</title>", QStringLiteral("XML として読めません (1 行")},
        {"a second root", "<xbel/><xbel/>", QStringLiteral("XML として読めません")},
        {"nested too deeply", QByteArray("<xbel>") + QByteArray("<folder>").repeated(MaxDepth + 1) +
                                  QByteArray("</folder>").repeated(MaxDepth + 1) + "</xbel>",
         QStringLiteral("入れ子が深すぎます")},
    };
    for (const Case& C : Cases)
        ExpectRefused(ReadXBEL, C.Name, C.Bytes, C.Reason);
    // The other side of the limit: exactly MaxDepth folders are read, and a bookmark inside the
    // deepest one does not count as a further level. With the refused case above this fixes the
    // limit to the exact folder.
    TBookmarkFile File;
    QString Error;
    EXPECT_TRUE(ReadXBEL(QByteArray("<xbel>") + QByteArray("<folder>").repeated(MaxDepth) + "<bookmark href=\"x\"/>" +
                             QByteArray("</folder>").repeated(MaxDepth) + "</xbel>",
                         File, Error))
        << Error.toStdString();
}

TEST(NetscapeXBEL, WritesWellFormedXBELThatReadsBackTheSame)
{
    // This tree holds the values that are easy to lose on the way: a visit date of 0, which must
    // stay different from no date, and "\r\n" in a description, where an XML parser turns a raw
    // carriage return into a plain line feed.
    const TBookmarkFile File = EveryFieldTree();
    const QByteArray Xml = WriteXBEL(File);
    TBookmarkFile Back;
    QString Error;
    ASSERT_TRUE(ReadXBEL(Xml, Back, Error)) << Error.toStdString();
    // The dump comes first because it shows what differs; the comparison of the trees after it
    // also covers whatever the dump does not print.
    EXPECT_EQ(DumpFile(Back), DumpFile(File));
    EXPECT_TRUE(Back == File);

    // What XML has no form for is left out, not written into a file no reader takes: controls,
    // unpaired surrogates, attribute names that are no XML names.
    TItem Odd;
    Odd.Kind = TItemKind::Bookmark;
    // The literal is split after \x01 because a hex escape takes as many hex digits as follow:
    // "\x01b" would be the single character 0x1B. The 0xD800 is the first half of a surrogate
    // pair, and the 'c' after it is no second half.
    Odd.Title = QStringLiteral("a\x01" "b") + QChar(0xD800) + u'c';
    Odd.Href = QStringLiteral("http://o/\x02");
    // An XML name cannot begin with a digit, so "9bad" goes. "owner" is a proper name but must go
    // too: a metadata element already uses that attribute to say whose data it holds. "good" stays
    // and loses only the control character in its value.
    Odd.Extra = {{QStringLiteral("9bad"), QStringLiteral("x")}, {QStringLiteral("owner"), QStringLiteral("x")},
                 {QStringLiteral("good"), QStringLiteral("y\x03")}};
    TBookmarkFile OddFile;
    OddFile.Root.Children = {Odd};
    const QByteArray OddXml = WriteXBEL(OddFile);
    // Back still holds the first tree. The dump expected below has a single bookmark, so a
    // successful read must replace the old contents and not add to them.
    ASSERT_TRUE(ReadXBEL(OddXml, Back, Error)) << Error.toStdString();
    EXPECT_EQ(DumpFile(Back), QStringLiteral("# \nB abc <http://o/> good=y\n"));

    // The skip leaves the test at this point, so it comes after the checks that need no outside
    // tool. A check added below it does not run where xmllint is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "xmllint is not installed (scripts/deps.sh installs it)";
    QTemporaryDir Dir;
    // Both documents use the same file name, and opening for writing empties the file each time.
    // It is closed before xmllint starts, so that no bytes are still in the buffer when the other
    // process reads it.
    for (const QByteArray& Doc : {Xml, OddXml}) {
        QFile F(Dir.filePath(QStringLiteral("doc.xml")));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Doc);
        F.close();
        QProcess P;
        P.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), F.fileName()});
        ASSERT_TRUE(P.waitForFinished(60000));
        EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    }
}

TEST(NetscapeXBEL, DatesAsTheGeneralFormatterWritesAndReadsThem)
{
    // The dates of XBEL are written and read without QDateTime for years 1 to 9999; every
    // second of that range must come out as QDateTime writes it and read back to itself.
    auto QtText = [](int64_t S) { return QDateTime::fromSecsSinceEpoch(S, Qt::UTC).toString(Qt::ISODate); };
    // Neighbours on both sides of a boundary: -62135596801 is the second before year 1, and
    // 253402300800 the first one after year 9999. -86400 and -86401 fall on different days, which
    // a division rounding towards zero gets wrong. 951868799 is the last second of 2000-02-29, and
    // 2100-03-01 follows a February of 28 days.
    std::vector<int64_t> Seconds = {0, -1, 1, 59, 86399, 86400, -86400, -86401, 951782400 /* 2000-02-29 */,
                                    951868799, 4107542400 /* 2100-03-01 */, 1600000000, 1700000000,
                                    -62135596800 /* 0001-01-01 */, -62135596801, 253402300799 /* 9999-12-31T23:59:59 */,
                                    253402300800, -2208988800 /* 1900-01-01 */, -12219292800 /* 1582-10-15 */};
    // The step is 90 days and 1777 seconds plus a remainder, so the time of day moves along with
    // the date. The remainder is negative for dates before 1970 but stays above -86400, so the
    // step remains positive and the loop ends.
    for (int64_t S = -62135596800; S < 253402300799; S += 7777777 + S % 86400)  // about 40,000 dates
        Seconds.push_back(S);
    for (int64_t S : Seconds) {
        SCOPED_TRACE(S);
        EXPECT_EQ(XBELDateText(S), QtText(S));
        const QString Text = QtText(S);
        // Qt gives an empty text for a year that its ISO form cannot hold. XBELDateText must then
        // be empty as well, which the comparison above has checked, and there is nothing to read
        // back.
        if (!Text.isEmpty()) {
            EXPECT_EQ(ParseXBELDate(Text), std::optional<int64_t>(S));
        }
    }
    // Texts the fixed form does not take go to the general reader, which answers as before.
    struct TCase {
        // No value means that the text is no date, which is not the same as the valid date 0.
        const char* Text;
        std::optional<int64_t> Seconds;
    };
    // 12:00 at +09:00 is 03:00Z, so the result is 32400 seconds less than that of 12:00Z:
    // 1706702400 becomes 1706670000. The .750 is dropped, not rounded up. The full-width digits
    // are digits in Unicode but not in ISO dates, so a parser that asks Unicode what a digit is
    // would wrongly accept them.
    const TCase Cases[] = {
        {" 2024-01-31T12:00:00Z ", 1706702400},
        {"2024-01-31T12:00:00.750Z", 1706702400},
        {"2024-01-31T12:00:00+09:00", 1706670000},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-01-31T25:00:00Z", std::nullopt},
        {"2024-01-31T12:60:00Z", std::nullopt},
        {"2024-01-3xT12:00:00Z", std::nullopt},
        {"２０２４-01-31T12:00:00Z", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const TCase& C : Cases) {
        const QString Text = QString::fromUtf8(C.Text);
        SCOPED_TRACE(C.Text);
        // The general answer worked out with Qt alone: blanks trimmed, the form with milliseconds
        // first, then the one without. ParseXBELDate must match both this and the number in the
        // table, so a failure shows whether the table or Qt disagrees with it.
        const QDateTime Qt1 = QDateTime::fromString(Text.trimmed(), Qt::ISODateWithMs);
        const QDateTime Qt2 = Qt1.isValid() ? Qt1 : QDateTime::fromString(Text.trimmed(), Qt::ISODate);
        const std::optional<int64_t> General =
            Qt2.isValid() ? std::optional<int64_t>(Qt2.toSecsSinceEpoch()) : std::nullopt;
        EXPECT_EQ(ParseXBELDate(Text), C.Seconds);
        EXPECT_EQ(ParseXBELDate(Text), General);
    }
}

TEST(NetscapeXBEL, TheQuickReaderTakesTheUsualFilesAndReadsThemAsTheFullOne)
{
    // The files of GLib, KDE, keditbookmarks, Wendlarix (UTF-16) and Trasklet itself, and
    // shapes the quick reader resolves itself: line ends in text and attributes, references,
    // comments and processing instructions, a DOCTYPE, a declaration naming UTF-16.
    const char* Files[] = {"glib-bookmarks.xbel", "glib-groups.xbel", "kde-bookmarks.xml", "kde-edited.xml",
                           "kde-resaved.xml", "kde-toolbar.xml", "keditbookmarks-edited.xml",
                           "trasklet-toolbar-export.xml", "wendlarix-utf16.xml"};
    std::vector<QByteArray> Documents;
    for (const char* Name : Files)
        Documents.push_back(FixtureBytes(Name));
    // The next two seeds are opened directly because FixtureBytes looks for files that are not
    // HTML in the netscapexbel folder, and these belong to the quick reader's own.
    QFile Shapes(QStringLiteral(WLX_SOURCE_ROOT "/fuzz/corpus/netscapexbelquick/crlf-references.xml"));
    ASSERT_TRUE(Shapes.open(QIODevice::ReadOnly));
    Documents.push_back(Shapes.readAll());
    QFile Utf16(QStringLiteral(WLX_SOURCE_ROOT "/fuzz/corpus/netscapexbelquick/utf16-declared.xml"));
    ASSERT_TRUE(Utf16.open(QIODevice::ReadOnly));
    Documents.push_back(Utf16.readAll());
    // The writer's output joins the list too. Its tree comes from the full reader and the first
    // document, the GLib file, so this sample does not depend on the quick reader under test.
    TBookmarkFile Written;
    QString WrittenError;
    ASSERT_TRUE(ReadXBELFully(Documents.front(), Written, WrittenError));
    Documents.push_back(WriteXBEL(Written));
    for (const QByteArray& D : Documents) {
        SCOPED_TRACE(D.left(200).toStdString());
        TBookmarkFile Quick, Full;
        QString Error;
        // ReadXBEL would hide a refusal here, since the full reader would still give the right
        // tree and only the speed would be lost. Hence both readers are called directly.
        ASSERT_TRUE(ReadXBELQuickly(D, Quick));
        ASSERT_TRUE(ReadXBELFully(D, Full, Error)) << Error.toStdString();
        EXPECT_EQ(DumpFile(Quick).toStdString(), DumpFile(Full).toStdString());
        EXPECT_TRUE(Quick == Full);
        // Two empty trees would also be equal, so each document must yield at least one bookmark
        // for the comparison to mean something.
        EXPECT_GT(CountItems(Full.Root).Bookmarks, 0);
    }

    // What it leaves to the full reader, which then reads it or gives its reason.
    struct TCase {
        // What ReadXBEL answers in the end, after the quick reader has declined.
        const char* Xml;
        bool Reads;
    };
    // A false from the quick reader says only "not for me". CDATA, an entity declared in the
    // DOCTYPE and ISO-8859-1 are good XML and must still be read. The others break a rule of XML,
    // such as a repeated attribute, "]]>" in text or a reference to character 0, except <folder/>,
    // which is well formed but has the wrong root.
    const TCase Left[] = {
        {"<xbel><title><![CDATA[x]]></title></xbel>", true},
        {"<!DOCTYPE xbel [<!ENTITY e \"x\">]><xbel><title>&e;</title></xbel>", true},
        {"<xbel><bookmark href=\"a\" href=\"b\"/></xbel>", false},
        {"<xbel><title>a]]>b</title></xbel>", false},
        {"<xbel><title>&#0;</title></xbel>", false},
        {"<xbel><title>\x01</title></xbel>", false},
        {"<xbel><title>x</titl></xbel>", false},
        {"<xbel><folder><title>x</title>", false},
        {"<xbel/><xbel/>", false},
        {"<xbel/>text", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xbel><title>\xe9</title></xbel>", true},
        {"<xbel><title>\xff</title></xbel>", false},
        {"<folder/>", false},
    };
    for (const TCase& C : Left) {
        SCOPED_TRACE(C.Xml);
        TBookmarkFile Quick, Via;
        EXPECT_FALSE(ReadXBELQuickly(QByteArray(C.Xml), Quick));
        QString Error;
        EXPECT_EQ(ReadXBEL(QByteArray(C.Xml), Via, Error), C.Reads);
        // A reason is given exactly when the read fails; Error is new for each case, so none is
        // left over from the one before.
        EXPECT_EQ(Error.isEmpty(), C.Reads) << Error.toStdString();
    }
}

// Only equal output counts, not good XML: a run may repeat an attribute or put several elements at
// the top level, and both writers must then produce the same text.
TEST(NetscapeXBEL, TheQuickWriterWritesWhatQtsWriterWrites)
{
    // Random runs of the calls the XBEL writer makes, the same run given to both writers.
    const QString Texts[] = {QString(), QStringLiteral("a"), QStringLiteral("日本 & <x> \"q\" 'a'"),
                             QStringLiteral("tab\there\nline\rcr"), QStringLiteral("  "), QStringLiteral("😀]]>")};
    // The last name carries a prefix that is never declared; it goes in as one string and must
    // come out unchanged.
    const QString Names[] = {QStringLiteral("folder"), QStringLiteral("title"), QStringLiteral("bookmark:icon")};
    // The seed is fixed and the numbers of mt19937 are laid down by the C++ standard, so a failing
    // run has the same number and the same calls on each machine. Taking or adding one call of
    // Random() changes all the steps after it.
    std::mt19937 Random(20261218);
    for (int Run = 0; Run < 300; ++Run) {
        QString Ours, Theirs;
        TQuickXmlWriter Quick(Ours);
        QXmlStreamWriter Reference(&Theirs);
        // The quick writer is given no format settings, so its built-in layout has to equal Qt's
        // with an indent of two blanks.
        Reference.setAutoFormatting(true);
        Reference.setAutoFormattingIndent(2);
        if (Run % 2) {
            Quick.writeDTD(u"<!DOCTYPE xbel>");
            Reference.writeDTD(QStringLiteral("<!DOCTYPE xbel>"));
        }
        // Counts the elements opened by writeStartElement and not yet closed. Text, references and
        // end tags are written only while it is above 0, since they need an open element.
        int Depth = 0;
        // True while the last call left a tag that can still take attributes. The cases that leave
        // it so use continue; those that use break reach the reset at the end of the loop, even if
        // they wrote nothing.
        bool CanAttribute = false;
        for (int Step = 0; Step < 40; ++Step) {
            const QString& Name = Names[Random() % 3];
            const QString& Text = Texts[Random() % 6];
            switch (Random() % 7) {
            case 0:
                Quick.writeStartElement(Name);
                Reference.writeStartElement(Name);
                ++Depth;
                CanAttribute = true;
                continue;
            case 1:
                // An empty element takes attributes like a start tag but needs no end tag, so
                // Depth stays as it is.
                Quick.writeEmptyElement(Name);
                Reference.writeEmptyElement(Name);
                CanAttribute = true;
                continue;
            case 2:
                if (CanAttribute) {
                    Quick.writeAttribute(Name, Text);
                    Reference.writeAttribute(Name, Text);
                    if (Random() % 4 == 0) {  // (Qt's writes a namespace's markup characters raw)
                        Quick.writeNamespace(u"http://example.org/ns", u"p");
                        Reference.writeNamespace(QStringLiteral("http://example.org/ns"), QStringLiteral("p"));
                    }
                    continue;
                }
                break;
            case 3:
                if (Depth > 0) {
                    Quick.writeCharacters(Text);
                    Reference.writeCharacters(Text);
                }
                break;
            case 4:
                if (Depth > 0) {
                    // A carriage return has to be written as a reference, because a parser turns a
                    // raw one into a line feed. Mixed in between texts, it also shows whether both
                    // writers lay out the following tags alike.
                    Quick.writeEntityReference(u"#13");
                    Reference.writeEntityReference(QStringLiteral("#13"));
                }
                break;
            case 5:
                // This call opens and closes its element by itself, so it is allowed at any depth
                // and leaves Depth alone.
                Quick.writeTextElement(Name, Text);
                Reference.writeTextElement(Name, Text);
                break;
            default:
                if (Depth > 0) {
                    Quick.writeEndElement();
                    Reference.writeEndElement();
                    --Depth;
                }
                break;
            }
            CanAttribute = false;
        }
        // Closes whatever elements are still open, so a run may stop at any depth and the closing
        // tags are compared as well.
        Quick.writeEndDocument();
        Reference.writeEndDocument();
        ASSERT_EQ(Ours.toStdString(), Theirs.toStdString()) << "run " << Run;
    }
}
