/*
 * Exercises the plug-in host at each stage: its text helpers, the folder scan, the answers
 * exchanged with the plug-in reader, and whole conversions. A scan or conversion test fills a
 * TProgramFolder with built sample plug-ins, then hands paths from it to LoadPlugins,
 * TPluginLibrary or ConvertWithPlugin. A scan result has two pages, one for each conversion
 * direction, beside the lists of refused and failed files. Modes, owners and links have to be set
 * before the call that judges them, so each test prepares its folder first and asserts afterwards.
 */
#include "converter/PluginHost.h"

#include "converter/ConverterTestSupport.h"
#include "converter/PluginReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

using namespace Trasklet;

namespace {

// Returns a pointer into Entries, so it is good only while that list lives unchanged; null when no
// entry has the path. FileName is compared with the full path that AddPlugin returned.
const TPluginInfo* FindEntry(const QList<TPluginInfo>& Entries, const QString& FileName)
{
    for (const TPluginInfo& E : Entries)
        if (E.FileName == FileName)
            return &E;
    return nullptr;
}

}  // namespace

TEST(PluginHostTexts, InfoLinesVersionValuesAndTitle)
{
    struct Case {
        QString Text;
        QStringList Lines;
    };
    // CRLF counts as one break, while a lone CR, a lone LF and U+2028 each count as one too. A
    // break at the very end adds no line, but two in a row keep the empty line between them.
    const Case Cases[] = {
        {QStringLiteral("a\r\nb\r\nc"), {"a", "b", "c"}},
        {QStringLiteral("a\rb\nc\r\n"), {"a", "b", "c"}},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b\n\nc"), {"a", "b", "", "c"}},
        {QStringLiteral("a\r\nb"), {"a", "b"}},
        {QString(), {}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SplitInfoLines(C.Text), C.Lines) << C.Text.toStdString();

    // Six lines go in and three keys come out: the line without "=", the second ProductName and
    // the line with an empty key are dropped.
    const auto V = ParseVersionInfo(QStringLiteral("ProductName=Sample\r\nno equals\r\n FileVersion =1.0.1.0\n"
                                                   "ProductName=Second\n=empty key\nFileDescription=a=b"));
    EXPECT_EQ(V.value("ProductName"), "Sample");
    // The blanks around the key were trimmed, otherwise this lookup would miss.
    EXPECT_EQ(V.value("FileVersion"), "1.0.1.0");
    // The split is at the first "=", so later ones belong to the value.
    EXPECT_EQ(V.value("FileDescription"), "a=b");
    EXPECT_EQ(V.size(), 3);

    EXPECT_EQ(PluginTitle("Sample", "1.0.1.0"), "Sample  v1.0.1");
    EXPECT_EQ(PluginTitle("X", "1"), "X  v");
    EXPECT_EQ(PluginTitle(QString(), QString()), "  v");
}

TEST(PluginHostTexts, GlobalAllocWideStringIsZeroTerminatedOrNull)
{
    // A null string and an empty one are treated alike: no memory is handed out, and the plug-in
    // sees a null pointer.
    EXPECT_EQ(GlobalAllocWideString(QString()), nullptr);
    EXPECT_EQ(GlobalAllocWideString(QStringLiteral("")), nullptr);
    char16_t* P = GlobalAllocWideString(QStringLiteral("出力/"));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(std::u16string(P), u"出力/");
    // The text is three UTF-16 units long, so index 3 is the terminator.
    EXPECT_EQ(P[3], u'\0');
    // The caller owns the block and releases it with free, so it has to come from the malloc
    // family and not from new[].
    std::free(P);
}

TEST(PluginHostScan, ListsByExportsAndReadsVersionIconAndInfo)
{
    TProgramFolder F;
    const QString Sample = F.AddPlugin("sample");
    // Its path is not kept, because no entry may carry it; the loop over both pages looks for the
    // file name instead.
    F.AddPlugin("two-lines");
    const QString Throws = F.AddPlugin("throws");
    const QString Null = F.AddPlugin("null");
    // This one has the plug-in suffix but no loadable content, the text file has another suffix.
    // Neither may be listed or counted as refused.
    F.Write("plugin/notaplugin.bcp", "not an ELF file");
    F.Write("plugin/readme.txt", "ignored");

    std::array<QString, 2> Last;
    const TPluginScan Scan = LoadPlugins(F.PluginDir, Last);
    // Page 0 holds the plug-ins that export ConvertToXBEL (sample, throws, null), page 1 those
    // that export ConvertFromXBEL (sample, null).
    ASSERT_EQ(Scan.Pages[0].size(), 3);
    ASSERT_EQ(Scan.Pages[1].size(), 2);
    EXPECT_TRUE(Scan.Refused.isEmpty());
    // two-lines.bcp does export a conversion, so it is the information text of fewer than three
    // lines that keeps it out.
    for (const QList<TPluginInfo>& Page : Scan.Pages)
        for (const TPluginInfo& E : Page)
            EXPECT_FALSE(E.FileName.endsWith("two-lines.bcp"));
    EXPECT_NE(FindEntry(Scan.Pages[0], Throws), nullptr);
    EXPECT_EQ(FindEntry(Scan.Pages[1], Throws), nullptr);
    EXPECT_NE(FindEntry(Scan.Pages[1], Null), nullptr);

    // The sample exports both directions and so has an entry on each page, with the same details.
    for (int Page = 0; Page < 2; ++Page) {
        const TPluginInfo* E = FindEntry(Scan.Pages[Page], Sample);
        ASSERT_NE(E, nullptr);
        // Title, author and description come from the ProductName, FileVersion, CompanyName and
        // FileDescription lines of the sample's version text.
        EXPECT_EQ(E->Title, "Sample  v1.0.1");
        EXPECT_EQ(E->Author, "Tollimar");
        EXPECT_EQ(E->Description, QStringLiteral("HTML のリンクと XBEL の相互変換"));
        EXPECT_EQ(E->InfoLines[0], "HTML");
        EXPECT_EQ(E->InfoLines[2], "third line");
        // The icon was copied before the library went away.
        EXPECT_EQ(E->Icon.size(), QSize(4, 4));
    }
    // null.bcp exports neither version text nor icon. It is still listed, with the title made of
    // two empty strings and a null image.
    const TPluginInfo* N = FindEntry(Scan.Pages[0], Null);
    ASSERT_NE(N, nullptr);
    EXPECT_EQ(N->Title, "  v");
    EXPECT_TRUE(N->Icon.isNull());
    EXPECT_EQ(FindEntry(Scan.Pages[0], Throws)->InfoLines[0], "[]");

    // No plugin folder at all: nothing listed.
    const TPluginScan None = LoadPlugins(F.Dir + "missing/", Last);
    EXPECT_TRUE(None.Pages[0].isEmpty() && None.Pages[1].isEmpty());
}

TEST(PluginHostScan, RefusesPluginsThatGroupOrOthersMayWrite)
{
    // One mode with group write, one with write for others, one with both. Each round gets its own
    // folder, so the counts below stay at one file.
    for (const mode_t Mode : {mode_t(0775), mode_t(0757), mode_t(0777)}) {
        TProgramFolder F;
        const QString Sample = F.AddPlugin("sample");
        ASSERT_EQ(::chmod(QFile::encodeName(Sample).constData(), Mode), 0);
        std::array<QString, 2> Last;
        const TPluginScan Scan = LoadPlugins(F.PluginDir, Last);
        EXPECT_TRUE(Scan.Pages[0].isEmpty()) << Mode;
        // Has to stop the test on a mismatch, as the next line indexes the list.
        ASSERT_EQ(Scan.Refused.size(), 1);
        EXPECT_TRUE(Scan.Refused[0].startsWith(Sample));
        // Loading the file directly must give the same verdict as the scan, since a conversion
        // starts from a path and not from a scan result.
        TPluginLibrary Lib(Sample);
        EXPECT_FALSE(Lib.Loaded());
        EXPECT_TRUE(Lib.Refused());
    }
    // A relative path would depend on the current directory; it is not loaded.
    TPluginLibrary Relative(QStringLiteral("plugin/sample.bcp"));
    EXPECT_FALSE(Relative.Loaded());
}

TEST(PluginHostScan, RefusesFilesAndFoldersOthersControlAndLinksOutOfTheFolder)
{
    // lchown changes a link itself and not its target, which the row about another user's link
    // needs. The group id -1 leaves the group as it is.
    const auto Chown = [](const QString& Path, uid_t Uid) {
        return ::lchown(QFile::encodeName(Path).constData(), Uid, gid_t(-1)) == 0;
    };
    // An ASSERT inside a lambda leaves only the lambda. The test is marked failed, but the Prepare
    // function that called it runs on.
    const auto Chmod = [](const QString& Path, mode_t Mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), Mode), 0) << Path.toStdString();
    };
    const auto Link = [](const QString& Target, const QString& Path) {
        ASSERT_EQ(::symlink(QFile::encodeName(Target).constData(), QFile::encodeName(Path).constData()), 0);
    };
    // Another user's id: only root can hand a file to one, so those rows need root.
    const uid_t Other = 4242;
    const bool Root = ::geteuid() == 0;

    struct Case {
        const char* What;
        // Runs on a fresh folder for each case. The lambdas capture the helpers above by
        // reference, so the table must not outlive this test body.
        std::function<QString(TProgramFolder&)> Prepare;  // returns the plug-in path to load
        // A case may have Loads false and no Reason: the file could not be loaded, yet it was not
        // refused.
        bool Loads;
        QString Reason;  // contained in the refusal; empty: not refused
    };
    std::vector<Case> Cases = {
        {"a plain plug-in", [](TProgramFolder& F) { return F.AddPlugin("sample"); }, true, {}},
        {"plugin folder writable by others",
         [&](TProgramFolder& F) { const QString P = F.AddPlugin("sample"); Chmod(F.PluginDir, 0777); return P; },
         false, "its folder is writable by group or others"},
        {"plugin folder writable by its group",
         [&](TProgramFolder& F) { const QString P = F.AddPlugin("sample"); Chmod(F.PluginDir, 0775); return P; },
         false, "its folder is writable by group or others"},
        {"a link to a plug-in inside the folder",
         [&](TProgramFolder& F) {
             // The target is named .so so that the scan counts the alias alone; the loop below
             // expects exactly one entry.
             F.AddPlugin("sample", "real.so");
             Link(F.PluginDir + "real.so", F.PluginDir + "alias.bcp");
             return F.PluginDir + "alias.bcp";
         },
         true, {}},
        {"a relative link inside the folder",
         [&](TProgramFolder& F) {
             QDir().mkpath(F.PluginDir + "lib");
             // mkpath creates the folder under the umask, which may leave group write on. The
             // explicit mode makes the expected result independent of it.
             Chmod(F.PluginDir + "lib", 0755);
             F.AddPlugin("sample", "lib/real.so");
             // A relative target is resolved from the folder that holds the link, not from the
             // current directory.
             Link("lib/real.so", F.PluginDir + "alias.bcp");
             return F.PluginDir + "alias.bcp";
         },
         true, {}},
        {"a link into a subfolder others may write",
         [&](TProgramFolder& F) {
             QDir().mkpath(F.PluginDir + "lib");
             F.AddPlugin("sample", "lib/real.so");
             // The plugin folder itself stays as it was. The refusal shows that the folder of the
             // link's target is judged, not just the folder of the link.
             Chmod(F.PluginDir + "lib", 0777);
             Link(F.PluginDir + "lib/real.so", F.PluginDir + "alias.bcp");
             return F.PluginDir + "alias.bcp";
         },
         false, "its folder is writable by group or others"},
        {"a link to a plug-in outside the folder",
         [&](TProgramFolder& F) {
             const QString Outside = F.Dir + "outside.bcp";
             QFile::copy(QStringLiteral(WLX_SAMPLE_PLUGINS "/sample.bcp"), Outside);
             // With a mode that passes, the place of the file is the one thing left to refuse.
             Chmod(Outside, 0755);
             Link(Outside, F.PluginDir + "alias.bcp");
             return F.PluginDir + "alias.bcp";
         },
         false, "a link to a file outside the plugin folder"},
        {"a link that climbs out of the folder",
         [&](TProgramFolder& F) {
             const QString Outside = F.Dir + "outside.bcp";
             QFile::copy(QStringLiteral(WLX_SAMPLE_PLUGINS "/sample.bcp"), Outside);
             Chmod(Outside, 0755);
             // The target text does not name the outside folder directly; it has to be resolved
             // before it can be compared with the plugin folder.
             Link("../outside.bcp", F.PluginDir + "alias.bcp");
             return F.PluginDir + "alias.bcp";
         },
         false, "a link to a file outside the plugin folder"},
        {"a dangling link", [&](TProgramFolder& F) {
             // There is no file to judge, so this is neither a refusal nor an entry in Failed.
             Link(F.PluginDir + "nothing.so", F.PluginDir + "alias.bcp");
             return F.PluginDir + "alias.bcp";
         },
         false, {}},
    };
    if (Root) {
        Cases.push_back({"a plug-in owned by another user",
                         [&](TProgramFolder& F) {
                             const QString P = F.AddPlugin("sample");
                             EXPECT_TRUE(Chown(P, Other));
                             return P;
                         },
                         false, "the file is not owned by this user or root"});
        Cases.push_back({"a plugin folder owned by another user",
                         [&](TProgramFolder& F) {
                             const QString P = F.AddPlugin("sample");
                             EXPECT_TRUE(Chown(F.PluginDir, Other));
                             return P;
                         },
                         false, "its folder is not owned by this user or root"});
        // The owner of the link does not count; the file it leads to and the folder pass, so it
        // loads.
        Cases.push_back({"another user's link to our plug-in inside the folder",
                         [&](TProgramFolder& F) {
                             F.AddPlugin("sample", "real.so");
                             Link(F.PluginDir + "real.so", F.PluginDir + "alias.bcp");
                             EXPECT_TRUE(Chown(F.PluginDir + "alias.bcp", Other));
                             return F.PluginDir + "alias.bcp";
                         },
                         true, {}});
    }
    for (const Case& C : Cases) {
        TProgramFolder F;
        const QString Path = C.Prepare(F);
        TPluginLibrary Lib(Path);
        EXPECT_EQ(Lib.Loaded(), C.Loads) << C.What << ": " << Lib.Error().toStdString();
        // Keeps the two kinds of not loading apart: Refused is set exactly for the rows that give
        // a Reason.
        EXPECT_EQ(Lib.Refused(), !C.Reason.isEmpty()) << C.What;
        EXPECT_TRUE(Lib.Error().contains(C.Reason)) << C.What << ": " << Lib.Error().toStdString();
        // The scan and a conversion judge the file the same way.
        std::array<QString, 2> Last;
        const TPluginScan Scan = LoadPlugins(F.PluginDir, Last);
        EXPECT_EQ(Scan.Pages[0].size(), C.Loads ? 1 : 0) << C.What;
        EXPECT_EQ(Scan.Refused.size(), C.Reason.isEmpty() ? 0 : 1) << C.What;
        EXPECT_TRUE(Scan.Failed.isEmpty()) << C.What << ": " << Scan.Failed.join(' ').toStdString();
        // With empty input the sample converts nothing, so NoResult here proves that the plug-in
        // was loaded and called, without any output file.
        const TConvertOutcome O = ConvertWithPlugin(cpToXBEL, Path, QString(), F.Dir + "out", F.Dir);
        EXPECT_EQ(O.Kind, C.Loads ? TConvertOutcome::NoResult : TConvertOutcome::NotLoaded) << C.What;
    }
}

TEST(PluginHostScan, APluginThatCrashesWhileReadIsReportedAndLeftOut)
{
    TProgramFolder F;
    // Its information export raises SIGSEGV. That the lines after the scan run at all shows that
    // the crash did not reach this process.
    const QString Crashes = F.AddPlugin("crashes");
    const QString Sample = F.AddPlugin("sample");
    std::array<QString, 2> Last;
    const TPluginScan Scan = LoadPlugins(F.PluginDir, Last);
    ASSERT_EQ(Scan.Pages[0].size(), 1);
    EXPECT_EQ(Scan.Pages[0][0].FileName, Sample);
    EXPECT_EQ(Scan.Pages[1].size(), 1);
    // A crash is listed under Failed and not under Refused: the file passed the checks but could
    // not be read.
    ASSERT_EQ(Scan.Failed.size(), 1);
    EXPECT_TRUE(Scan.Failed[0].startsWith(Crashes + ": ")) << Scan.Failed[0].toStdString();
    EXPECT_TRUE(Scan.Refused.isEmpty());
    // The icon came across from the reader.
    EXPECT_EQ(Scan.Pages[0][0].Icon.size(), QSize(4, 4));
    // A matching size alone would also pass for an image of garbage, so a pixel is compared
    // between the two pages.
    EXPECT_EQ(Scan.Pages[0][0].Icon.pixel(0, 0), Scan.Pages[1][0].Icon.pixel(0, 0));
}

TEST(PluginHostScan, ReaderAnswersAreReadWholeOrNotAtAll)
{
    TPluginAnswer A;
    A.Listed = true;
    A.Info = QStringLiteral("HTML\r\n二行目\r\nthird");
    A.Version = QStringLiteral("ProductName=Sample\r\nFileVersion=1.0.1.0");
    A.Exports = 3;
    // Width and height differ and so do the four channels, so swapped sides, swapped colours or a
    // lost alpha would break the comparison below.
    A.Icon = QImage(3, 2, QImage::Format_ARGB32);
    A.Icon.fill(qRgba(1, 2, 3, 4));
    const QByteArray Good = EncodePluginAnswer(A);
    const std::optional<TPluginAnswer> Back = DecodePluginAnswer(Good);
    ASSERT_TRUE(Back);
    EXPECT_TRUE(Back->Listed);
    EXPECT_EQ(Back->Info, A.Info);
    EXPECT_EQ(Back->Version, A.Version);
    EXPECT_EQ(Back->Exports, 3u);
    EXPECT_EQ(Back->Icon, A.Icon);
    // A default answer stands for a plug-in that is not listed. It has to survive the round trip
    // as such and not come back as a decoding error.
    const std::optional<TPluginAnswer> Unlisted = DecodePluginAnswer(EncodePluginAnswer(TPluginAnswer()));
    ASSERT_TRUE(Unlisted);
    EXPECT_FALSE(Unlisted->Listed);

    // Has to be the exact first line that EncodePluginAnswer writes, because one row below cuts
    // Header.size() bytes off Good to swap it.
    const QByteArray Header = "TRASKLET-PLUGIN-ANSWER 1\n";
    // A field is its name, the length of the value, a newline, the value and another newline,
    // closed by an empty "end" field. In "listed 2" the length takes in "1" and its newline, so
    // the byte after it is not the newline that must follow. The icon rows use QByteArrayLiteral
    // because a plain literal would be cut at its first NUL.
    const QByteArray Bad[] = {
        QByteArray(),
        Good.left(Good.size() - 1),                       // cut before the end
        Good.left(Good.indexOf("end ")),                  // no end field
        Good + "x",                                       // bytes after the end
        "TRASKLET-PLUGIN-ANSWER 2\n" + Good.mid(Header.size()),
        Header + "listed 1\n1\nlisted 1\n1\nend 0\n\n",  // a field twice
        Header + "listed 1\n1\nend 0\n\n",                // listed without info or exports
        Header + "listed 0\n0\ninfo 1\nx\nend 0\n\n",     // unlisted with info
        Header + "listed 2\n1\nend 0\n\n",                // length beyond the value's line
        Header + "listed 1\n1\ninfo 99999999\nx\nend 0\n\n",
        Header + "listed 1\n1\ninfo -1\nx\nend 0\n\n",
        Header + "listed 1\n1\ninfo 1\nx\nexports 1\n4\nend 0\n\n",
        Header + "listed 0\n0\nother 0\n\nend 0\n\n",     // an unknown field
        Header + "listed 0\n0\nend 1\nx\n",
        Header + QByteArrayLiteral("listed 1\n1\ninfo 1\nx\nexports 1\n1\nicon 8\n\x01\0\0\0\x01\0\0\0\nend 0\n\n"),  // no pixels
        Header + QByteArrayLiteral("listed 1\n1\ninfo 1\nx\nexports 1\n1\nicon 12\n\0\x02\0\0\x01\0\0\0abcd\nend 0\n\n"),  // too wide
    };
    for (const QByteArray& B : Bad)
        EXPECT_FALSE(DecodePluginAnswer(B)) << B.toStdString();
}

TEST(PluginHostScan, ReselectsOnlyTheFirstEntryOfTheStoredTitle)
{
    TProgramFolder F;
    F.AddPlugin("sample", "a.bcp");
    F.AddPlugin("sample", "b.bcp");
    // Both entries of page 0 have the title stored here; page 1 has none with its stored title.
    std::array<QString, 2> Last{QStringLiteral("Sample  v1.0.1"), QStringLiteral("Gone  v1")};
    const TPluginScan Scan = LoadPlugins(F.PluginDir, Last);
    ASSERT_EQ(Scan.Pages[0].size(), 2);
    // LoadPlugins also writes to Last: a title that was found is cleared, which leaves nothing for
    // the second file of the same title to match. One that was not found stays, with -1 as the
    // selection.
    EXPECT_EQ(Scan.Selected[0], 0);
    EXPECT_TRUE(Last[0].isEmpty());
    EXPECT_EQ(Scan.Selected[1], -1);
    EXPECT_EQ(Last[1], "Gone  v1");
}

TEST(PluginHostConvert, SampleConvertsHtmlToXbelAndBack)
{
    TProgramFolder F;
    const QString Sample = F.AddPlugin("sample");
    const QString Html = F.Write("links.html", SampleHtml);

    // The output box is given with blanks and a tab around it. They are trimmed and a slash is
    // added, as the expected Output shows.
    const TConvertOutcome To = ConvertWithPlugin(cpToXBEL, Sample, Html + "\r\n",
                                                 QStringLiteral("  ") + F.Dir + "out\t ", F.Dir);
    EXPECT_EQ(To.Kind, TConvertOutcome::Done);
    EXPECT_EQ(To.Output, F.Dir + "out/");
    EXPECT_EQ(To.Message, QStringLiteral("2 件のブックマークを変換しました"));
    const QByteArray Xbel = F.Read("out/converted.xml");
    EXPECT_TRUE(Xbel.contains("<bookmark href=\"http://example.com/\"><title>Example</title></bookmark>"));
    EXPECT_TRUE(Xbel.contains("<bookmark href=\"http://example.org/a\"><title>Other page</title></bookmark>"));

    // Back from XBEL, into the program folder for an empty output box.
    const TConvertOutcome From = ConvertWithPlugin(cpFromXBEL, Sample, F.Dir + "out/converted.xml\r\n",
                                                   QStringLiteral(" "), F.Dir);
    EXPECT_EQ(From.Kind, TConvertOutcome::Done);
    EXPECT_EQ(From.Output, F.Dir);
    const QByteArray Back = F.Read("bookmarks.html");
    EXPECT_TRUE(Back.contains("<DT><A HREF=\"http://example.com/\">Example</A>"));
    EXPECT_TRUE(Back.contains("<DT><A HREF=\"http://example.org/a\">Other page</A>"));
}

TEST(PluginHostConvert, EveryFailureHasItsOutcomeAndMessage)
{
    TProgramFolder F;
    const QString Sample = F.AddPlugin("sample");
    const QString Throws = F.AddPlugin("throws");
    const QString Null = F.AddPlugin("null");
    const QString Gone = F.PluginDir + "gone.bcp";
    // A plain file where a folder is needed, so the path exists but cannot take output.
    const QString NotAFolder = F.Write("file", "x");
    const QString Out = F.Dir + "out";

    struct Case {
        int Page;
        QString Plugin;
        QString Output;
        TConvertOutcome::TKind Kind;
        QString Message;  // contained in the outcome's message
    };
    // throws.bcp has no ConvertFromXBEL, so for that direction it counts as not loaded. The same
    // bad output path gets a different text in each direction.
    const Case Cases[] = {
        {cpToXBEL, Throws, Out, TConvertOutcome::Failed, QStringLiteral("throws.bcp の変換でエラーが発生しました: broken input")},
        {cpToXBEL, Null, Out, TConvertOutcome::NoResult, QStringLiteral("変換はおこなわれませんでした")},
        {cpFromXBEL, Null, Out, TConvertOutcome::NoResult, QStringLiteral("変換はおこなわれませんでした")},
        {cpToXBEL, Gone, Out, TConvertOutcome::NotLoaded, QStringLiteral("プラグイン gone.bcp を読み込めません")},
        {cpFromXBEL, Throws, Out, TConvertOutcome::NotLoaded, QStringLiteral("プラグイン throws.bcp を読み込めません")},
        {cpToXBEL, Sample, NotAFolder, TConvertOutcome::BadOutput, QStringLiteral("有効な出力先ではありません")},
        {cpFromXBEL, Sample, NotAFolder, TConvertOutcome::BadOutput,
         QStringLiteral("フォルダ %1/ が見つかりません").arg(NotAFolder)},
    };
    for (const Case& C : Cases) {
        // The input is empty in every row. The sample would answer that with no result, so
        // BadOutput can come only from the host's own check of the folder.
        const TConvertOutcome O = ConvertWithPlugin(C.Page, C.Plugin, QString(), C.Output, F.Dir);
        EXPECT_EQ(O.Kind, C.Kind) << C.Plugin.toStdString();
        EXPECT_TRUE(O.Message.contains(C.Message)) << O.Message.toStdString();
    }
    // A plug-in made writable by others since the scan is not loaded for the conversion either.
    ::chmod(QFile::encodeName(Sample).constData(), 0777);
    // The same plug-in got past loading in the rows above; only its mode has changed since.
    EXPECT_EQ(ConvertWithPlugin(cpToXBEL, Sample, QString(), Out, F.Dir).Kind, TConvertOutcome::NotLoaded);
}
