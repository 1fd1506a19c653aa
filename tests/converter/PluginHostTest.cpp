#include "converter/PluginHost.h"

#include "converter/ConverterTestSupport.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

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
    const Case Cases[] = {
        {QStringLiteral("a\r\nb\r\nc"), {"a", "b", "c"}},
        {QStringLiteral("a\rb\nc\r\n"), {"a", "b", "c"}},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b\n\nc"), {"a", "b", "", "c"}},
        {QStringLiteral("a\r\nb"), {"a", "b"}},
        {QString(), {}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SplitInfoLines(C.Text), C.Lines) << C.Text.toStdString();

    const auto V = ParseVersionInfo(QStringLiteral("ProductName=Sample\r\nno equals\r\n FileVersion =1.0.1.0\n"
                                                   "ProductName=Second\n=empty key\nFileDescription=a=b"));
    EXPECT_EQ(V.value("ProductName"), "Sample");
    EXPECT_EQ(V.value("FileVersion"), "1.0.1.0");
    EXPECT_EQ(V.value("FileDescription"), "a=b");
    EXPECT_EQ(V.size(), 3);

    EXPECT_EQ(PluginTitle("Sample", "1.0.1.0"), "Sample  v1.0.1");
    EXPECT_EQ(PluginTitle("X", "1"), "X  v");
    EXPECT_EQ(PluginTitle(QString(), QString()), "  v");
}

TEST(PluginHostTexts, GlobalAllocWideStringIsZeroTerminatedOrNull)
{
    EXPECT_EQ(GlobalAllocWideString(QString()), nullptr);
    EXPECT_EQ(GlobalAllocWideString(QStringLiteral("")), nullptr);
    char16_t* P = GlobalAllocWideString(QStringLiteral("出力/"));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(std::u16string(P), u"出力/");
    EXPECT_EQ(P[3], u'\0');
    std::free(P);
}

TEST(PluginHostScan, ListsByExportsAndReadsVersionIconAndInfo)
{
    TProgramFolder F;
    const QString Sample = F.AddPlugin("sample");
    F.AddPlugin("two-lines");
    const QString Throws = F.AddPlugin("throws");
    const QString Null = F.AddPlugin("null");
    F.Write("plugin/notaplugin.bcp", "not an ELF file");
    F.Write("plugin/readme.txt", "ignored");

    std::array<QString, 2> Last;
    const TPluginScan Scan = LoadPlugins(F.PluginDir, Last);
    ASSERT_EQ(Scan.Pages[0].size(), 3);
    ASSERT_EQ(Scan.Pages[1].size(), 2);
    EXPECT_TRUE(Scan.Refused.isEmpty());
    for (const QList<TPluginInfo>& Page : Scan.Pages)
        for (const TPluginInfo& E : Page)
            EXPECT_FALSE(E.FileName.endsWith("two-lines.bcp"));
    EXPECT_NE(FindEntry(Scan.Pages[0], Throws), nullptr);
    EXPECT_EQ(FindEntry(Scan.Pages[1], Throws), nullptr);
    EXPECT_NE(FindEntry(Scan.Pages[1], Null), nullptr);

    for (int Page = 0; Page < 2; ++Page) {
        const TPluginInfo* E = FindEntry(Scan.Pages[Page], Sample);
        ASSERT_NE(E, nullptr);
        EXPECT_EQ(E->Title, "Sample  v1.0.1");
        EXPECT_EQ(E->Author, "Tollimar");
        EXPECT_EQ(E->Description, QStringLiteral("HTML のリンクと XBEL の相互変換"));
        EXPECT_EQ(E->InfoLines[0], "HTML");
        EXPECT_EQ(E->InfoLines[2], "third line");
        // The icon was copied before the library went away.
        EXPECT_EQ(E->Icon.size(), QSize(4, 4));
    }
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
    for (const mode_t Mode : {mode_t(0775), mode_t(0757), mode_t(0777)}) {
        TProgramFolder F;
        const QString Sample = F.AddPlugin("sample");
        ASSERT_EQ(::chmod(QFile::encodeName(Sample).constData(), Mode), 0);
        std::array<QString, 2> Last;
        const TPluginScan Scan = LoadPlugins(F.PluginDir, Last);
        EXPECT_TRUE(Scan.Pages[0].isEmpty()) << Mode;
        ASSERT_EQ(Scan.Refused.size(), 1);
        EXPECT_TRUE(Scan.Refused[0].startsWith(Sample));
        TPluginLibrary Lib(Sample);
        EXPECT_FALSE(Lib.Loaded());
        EXPECT_TRUE(Lib.Refused());
    }
    TPluginLibrary Relative(QStringLiteral("plugin/sample.bcp"));
    EXPECT_FALSE(Relative.Loaded());
}

TEST(PluginHostScan, ReselectsOnlyTheFirstEntryOfTheStoredTitle)
{
    TProgramFolder F;
    F.AddPlugin("sample", "a.bcp");
    F.AddPlugin("sample", "b.bcp");
    std::array<QString, 2> Last{QStringLiteral("Sample  v1.0.1"), QStringLiteral("Gone  v1")};
    const TPluginScan Scan = LoadPlugins(F.PluginDir, Last);
    ASSERT_EQ(Scan.Pages[0].size(), 2);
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
    const QString NotAFolder = F.Write("file", "x");
    const QString Out = F.Dir + "out";

    struct Case {
        int Page;
        QString Plugin;
        QString Output;
        TConvertOutcome::TKind Kind;
        QString Message;  // contained in the outcome's message
    };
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
        const TConvertOutcome O = ConvertWithPlugin(C.Page, C.Plugin, QString(), C.Output, F.Dir);
        EXPECT_EQ(O.Kind, C.Kind) << C.Plugin.toStdString();
        EXPECT_TRUE(O.Message.contains(C.Message)) << O.Message.toStdString();
    }
    // A plug-in made writable by others since the scan is not loaded for the conversion either.
    ::chmod(QFile::encodeName(Sample).constData(), 0777);
    EXPECT_EQ(ConvertWithPlugin(cpToXBEL, Sample, QString(), Out, F.Dir).Kind, TConvertOutcome::NotLoaded);
}
