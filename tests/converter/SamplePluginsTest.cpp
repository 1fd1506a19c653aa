// The sample plug-in, run through the host as the program runs it.
#include "converter/PluginHost.h"

#include "converter/ConverterTestSupport.h"

#include <QXmlStreamReader>

#include <unistd.h>

using namespace Trasklet;

namespace {

// The defaulted comparison covers both members, so comparing two vectors checks addresses, titles
// and order at once.
struct TBookmark {
    QString Href, Title;
    bool operator==(const TBookmark&) const = default;
};

// The bookmarks of an XBEL text; fails the test when the text is not well-formed XML.
std::vector<TBookmark> ReadXbel(const QByteArray& Xml)
{
    std::vector<TBookmark> Marks;
    QXmlStreamReader R(Xml);
    // atEnd also becomes true on a parse error, so broken XML ends the loop and is reported by the
    // check after it.
    while (!R.atEnd()) {
        R.readNext();
        // A bookmark is stored with an empty title first, and a title element then fills in the
        // last one stored. A title ahead of the first bookmark is skipped.
        if (R.isStartElement() && R.name() == u"bookmark")
            Marks.push_back({R.attributes().value("href").toString(), QString()});
        else if (R.isStartElement() && R.name() == u"title" && !Marks.empty())
            Marks.back().Title = R.readElementText();
    }
    // Marks the running test as failed but still returns what was read up to the error.
    EXPECT_FALSE(R.hasError()) << R.errorString().toStdString() << "\n" << Xml.toStdString();
    return Marks;
}

// Names of the files of the folder, so a test sees that a failed write left nothing behind.
QStringList FilesOf(const QString& Dir)
{
    // A missing folder gives an empty list as well. The order by name lets the result be compared
    // with a fixed list.
    return QDir(Dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace

TEST(SamplePlugin, WritesWellFormedXbelFromLinksInAnyAttributeOrderAndQuoting)
{
    TProgramFolder F;
    const QString Sample = F.AddPlugin("sample");
    // Eight anchors but seven links: the one with just a NAME has no address, and ABBR only starts
    // with the same letter. The other rows cover attribute order, both quotes and none, a line
    // break inside a tag, and a ">" within a quoted value.
    const QString Html = F.Write(
        "links.html",
        "<DL><DT><A HREF=\"http://a.example/\" ADD_DATE=\"1\">Tom &amp; Jerry</A>\n"
        "<DT><A ADD_DATE=\"1\" HREF=\"http://b.example/\">x&nbsp;y</A>\n"
        "<DT><a href='http://c.example/?q=1&amp;r=2'>caf&eacute; &lt;b&gt; &#x3042;&#12354;</a>\n"
        "<DT><A\nhref=http://d.example/>raw & bare &bogus; \"quoted\"</A>\n"
        "<DT><A NAME=\"anchor\">no address</A> <ABBR title=\"x\">not a link</ABBR>\n"
        "<DT><A TITLE='a > b' HREF=\"http://e.example/\">after a quoted &gt;</A>\n"
        "<DT><A HREF=\"http://f.example/\">ctl\x01 &#1; &#0;</A>\n"
        "<DT><A HREF=\"http://g.example/\">\xff\xfe bad bytes</A>\n");

    const TConvertOutcome To = ConvertWithPlugin(cpToXBEL, Sample, Html + "\r\n", F.Dir + "out", F.Dir);
    ASSERT_EQ(To.Kind, TConvertOutcome::Done) << To.Message.toStdString();
    EXPECT_EQ(To.Message, QStringLiteral("7 件のブックマークを変換しました"));
    // In "ctl" the raw control byte and the decoded &#1; both vanish, which leaves the two spaces
    // around them, and &#0; becomes U+FFFD. Each invalid byte of the last row gives one U+FFFD of
    // its own.
    const std::vector<TBookmark> Expected = {
        {"http://a.example/", "Tom & Jerry"},
        {"http://b.example/", QStringLiteral("x\u00A0y")},
        {"http://c.example/?q=1&r=2", QStringLiteral("café <b> ああ")},
        {"http://d.example/", "raw & bare &bogus; \"quoted\""},
        {"http://e.example/", "after a quoted >"},
        {"http://f.example/", QStringLiteral("ctl  \uFFFD")},
        {"http://g.example/", QStringLiteral("\uFFFD\uFFFD bad bytes")},
    };
    EXPECT_EQ(ReadXbel(F.Read("out/converted.xml")), Expected);

    // And back: the HTML carries the same texts, escaped again.
    const TConvertOutcome From = ConvertWithPlugin(cpFromXBEL, Sample, F.Dir + "out/converted.xml",
                                                   F.Dir + "back", F.Dir);
    ASSERT_EQ(From.Kind, TConvertOutcome::Done) << From.Message.toStdString();
    const QString Back = QString::fromUtf8(F.Read("back/bookmarks.html"));
    EXPECT_TRUE(Back.contains("<A HREF=\"http://a.example/\">Tom &amp; Jerry</A>")) << Back.toStdString();
    // Letters such as é stay plain UTF-8 on the way back; just the markup characters turn into
    // references again.
    EXPECT_TRUE(Back.contains("<A HREF=\"http://c.example/?q=1&amp;r=2\">café &lt;b&gt; ああ</A>"));
    EXPECT_TRUE(Back.contains("raw &amp; bare &amp;bogus; &quot;quoted&quot;</A>"));
}

TEST(SamplePlugin, ReportsEachFailureAsAFailedConversion)
{
    TProgramFolder F;
    const QString Sample = F.AddPlugin("sample");
    const QString Good = F.Write("good.html", SampleHtml);
    // The explicit length 16 is needed because the data contains NUL bytes, and those are what
    // marks it as no text file.
    const QString Binary = F.Write("picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    QDir().mkpath(F.Dir + "folder.html");
    // The output folder exists, but its file cannot be written there: a folder holds the name.
    QDir().mkpath(F.Dir + "blocked/converted.xml");
    // The temporary file can still be created beside these folders, so the failure comes at the
    // rename, when there is already something to clean up.
    QDir().mkpath(F.Dir + "blocked/bookmarks.html");

    struct Case {
        const char* What;
        int Page;
        QString Input;
        QString Output;
        QString Message;  // contained in the outcome's message
    };
    // In the row with two inputs the first is readable, and the missing second still fails the
    // whole conversion. HTML serves as input for cpFromXBEL in the blocked row since a file
    // without bookmarks is no error.
    std::vector<Case> Cases = {
        {"missing input", cpToXBEL, F.Dir + "gone.html", F.Dir + "out",
         QStringLiteral("入力ファイル %1gone.html が見つかりません").arg(F.Dir)},
        {"missing second input", cpFromXBEL, Good + "\r\n" + F.Dir + "gone.xml", F.Dir + "out",
         QStringLiteral("入力ファイル %1gone.xml が見つかりません").arg(F.Dir)},
        {"a folder as input", cpToXBEL, F.Dir + "folder.html", F.Dir + "out",
         QStringLiteral("入力ファイル %1folder.html はフォルダです").arg(F.Dir)},
        {"binary input", cpToXBEL, Binary, F.Dir + "out",
         QStringLiteral("入力ファイル %1 はテキストファイルではありません").arg(Binary)},
        // Its open succeeds and every read fails.
        {"unreadable input", cpFromXBEL, "/proc/self/mem", F.Dir + "out",
         QStringLiteral("入力ファイル /proc/self/mem を読めません")},
        {"output not writable", cpToXBEL, Good, F.Dir + "blocked",
         QStringLiteral("出力先 %1blocked/ に converted.xml を書けません").arg(F.Dir)},
        {"output not writable", cpFromXBEL, Good, F.Dir + "blocked",
         QStringLiteral("出力先 %1blocked/ に bookmarks.html を書けません").arg(F.Dir)},
    };
    // Root passes permission checks, so under root these two conversions would succeed.
    if (::geteuid() != 0) {
        const QString Locked = F.Write("locked.html", SampleHtml);
        ::chmod(QFile::encodeName(Locked).constData(), 0);
        Cases.push_back({"input without read permission", cpToXBEL, Locked, F.Dir + "out",
                         QStringLiteral("入力ファイル %1 を開けません").arg(Locked)});
        // Here creating the temporary file already fails, unlike in the blocked folder.
        QDir().mkpath(F.Dir + "readonly");
        ::chmod(QFile::encodeName(F.Dir + "readonly").constData(), 0555);
        Cases.push_back({"read-only output folder", cpToXBEL, Good, F.Dir + "readonly",
                         QStringLiteral("出力先 %1readonly/ に converted.xml を書けません").arg(F.Dir)});
    }
    for (const Case& C : Cases) {
        const TConvertOutcome O = ConvertWithPlugin(C.Page, Sample, C.Input + "\r\n", C.Output, F.Dir);
        EXPECT_EQ(O.Kind, TConvertOutcome::Failed) << C.What;
        // The host puts the plug-in's file name in front; the rest of the message is the plug-in's
        // own text.
        EXPECT_TRUE(O.Message.startsWith(QStringLiteral("プラグイン sample.bcp の変換でエラーが発生しました: ")))
            << O.Message.toStdString();
        EXPECT_TRUE(O.Message.contains(C.Message)) << C.What << ": " << O.Message.toStdString();
    }
    // Nothing was written anywhere, not even a temporary file.
    EXPECT_TRUE(FilesOf(F.Dir + "out").isEmpty()) << FilesOf(F.Dir + "out").join(' ').toStdString();
    // Just the two folders made above are left, so the temporary files of the failed renames were
    // removed.
    EXPECT_EQ(FilesOf(F.Dir + "blocked"), QStringList({"bookmarks.html", "converted.xml"}));

    // An empty input box is still no conversion, not a failure.
    EXPECT_EQ(ConvertWithPlugin(cpToXBEL, Sample, QString(), F.Dir + "out", F.Dir).Kind, TConvertOutcome::NoResult);
}
