/*
 * Checks the command line at two levels. The first tests call the parsing and lookup functions
 * directly; the fixture's tests run a copy of the built program as a child process and judge it by
 * exit status, output streams and the files it leaves. Run overwrites Out and Err, so a check on
 * them has to come before the next Run. Options files last for the whole test, so the order of
 * runs matters there too.
 */
#include "converter/BatchMode.h"

#include "converter/ConverterTestSupport.h"

#include <QProcess>

using namespace Trasklet;

// The letter picks the page in either case: x gives 0, b gives 1, and anything else gives -1 with
// no inputs. From the third argument on come the inputs, and with four or more arguments the last
// one is the output: "-x sample a.html b.html out" has two inputs and the output "out".
TEST(BatchModeCommandLine, SwitchesInAnyCaseAndArgumentPositions)
{
    struct Case {
        QStringList Args;
        int Page;
        bool Run;
        // Hidden needs both a switch without "!" and at least three arguments: "-b sample" sets
        // Run but is not hidden, since it names no input.
        bool Hidden;
        QStringList Inputs;
        QString Output;
    };
    const Case Cases[] = {
        {{"-X", "sample", "a.html", "out"}, 0, true, true, {"a.html"}, "out"},
        {{"-x", "sample", "a.html", "b.html", "out"}, 0, true, true, {"a.html", "b.html"}, "out"},
        {{"-x!", "sample", "a.html", "b.html", "out"}, 0, false, false, {"a.html", "b.html"}, "out"},
        {{"-B", "sample", "in.xml"}, 1, true, true, {"in.xml"}, ""},
        {{"-b!", "sample"}, 1, false, false, {""}, ""},
        {{"-b", "sample"}, 1, true, false, {""}, ""},
        {{"-X!"}, 0, false, false, {""}, ""},
        {{"-y", "sample", "a", "b"}, -1, false, false, {}, ""},
        {{"x", "sample", "a", "b"}, -1, false, false, {}, ""},
    };
    for (const Case& C : Cases) {
        const TCommandLine L = ParseCommandLine(C.Args);
        const std::string Name = C.Args.join(' ').toStdString();
        EXPECT_EQ(L.Page, C.Page) << Name;
        EXPECT_EQ(L.Run, C.Run) << Name;
        EXPECT_EQ(L.Hidden(), C.Hidden) << Name;
        EXPECT_EQ(L.InputLines, C.Inputs) << Name;
        EXPECT_EQ(L.Output, C.Output) << Name;
    }
    // A single empty line gives the same text as no lines at all, not a lone line break. Otherwise
    // CR LF follows each line, the last one included.
    EXPECT_EQ(InputTextOf({""}), "");
    EXPECT_EQ(InputTextOf({}), "");
    EXPECT_EQ(InputTextOf({"a", "b"}), "a\r\nb\r\n");
}

// "--version" with a further argument falls back to a window start, as do unknown switches. The
// read-plug-in switch needs a path, and of the third arguments tried here only "--icon" is
// accepted.
TEST(BatchModeCommandLine, StartKinds)
{
    struct Case {
        QStringList Args;
        TStartKind Kind;
    };
    const Case Cases[] = {
        {{}, TStartKind::Window},
        {{"--help"}, TStartKind::Help},
        {{"--version"}, TStartKind::Version},
        {{"--version", "x"}, TStartKind::Window},
        {{"--bogus"}, TStartKind::Window},
        {{"-x", "sample"}, TStartKind::Window},
        {{"-x", "sample", "a.html"}, TStartKind::Hidden},
        {{"-B", "sample", "a.xml", "out"}, TStartKind::Hidden},
        {{"-b!", "sample", "a.xml", "out"}, TStartKind::Window},
        {{"--trasklet-read-plugin", "/p/plugin/a.bcp"}, TStartKind::ReadPlugin},
        {{"--trasklet-read-plugin", "/p/plugin/a.bcp", "--icon"}, TStartKind::ReadPlugin},
        {{"--trasklet-read-plugin"}, TStartKind::Window},
        {{"--trasklet-read-plugin", "/p/plugin/a.bcp", "x"}, TStartKind::Window},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(int(StartKindOf(C.Args)), int(C.Kind)) << C.Args.join(' ').toStdString();
}

// The first match wins: "foo" finds entry 1 (Foo.bcp) although entry 2 matches its case exactly.
// The name has to come without the extension, so "Foo.bcp" finds nothing and gives -1.
TEST(BatchModeCommandLine, PluginFoundByFileNameWithoutExtensionInAnyCase)
{
    QList<TPluginInfo> Entries(3);
    Entries[0].FileName = "/p/plugin/Other.bcp";
    Entries[1].FileName = "/p/plugin/Foo.bcp";
    Entries[2].FileName = "/p/plugin/foo.bcp";
    EXPECT_EQ(FindPluginByName(Entries, "foo"), 1);
    EXPECT_EQ(FindPluginByName(Entries, "FOO"), 1);
    EXPECT_EQ(FindPluginByName(Entries, "Foo.bcp"), -1);
    EXPECT_EQ(FindPluginByName(Entries, "nosuch"), -1);
}

// The program itself, copied into a program folder of its own, run with no display at all.
class BatchModeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        Exe = F.Dir + "trasklet";
        ASSERT_TRUE(QFile::copy(QStringLiteral(WLX_TRASKLET_EXE), Exe));
        F.AddPlugin("sample");
        F.AddPlugin("null");
        F.AddPlugin("throws");
        Config = F.Dir + "config";
    }

    // Runs the program; Display holds the variables that name a display (none by default).
    int Run(const QStringList& Args, const QMap<QString, QString>& Display = {})
    {
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        // These go first, so that the desktop session running the tests cannot lend its display to
        // the child. Inserting Display before this loop would lose its entries again.
        for (const char* Name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            Env.remove(QString::fromLatin1(Name));
        for (auto I = Display.begin(); I != Display.end(); ++I)
            Env.insert(I.key(), I.value());
        // Sends the options to config/trasklet/trasklet.ini in the temporary folder, where
        // OptionsText looks, and keeps the user's own settings out of the test.
        Env.insert("XDG_CONFIG_HOME", Config);
        P.setProcessEnvironment(Env);
        P.setWorkingDirectory(F.Dir);
        P.start(Exe, Args);
        EXPECT_TRUE(P.waitForFinished(120000));
        Out = P.readAllStandardOutput();
        Err = P.readAllStandardError();
        // A crash becomes -1, which cannot be mistaken for an expected status, as those are 0 or
        // above.
        return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    }

    // Gives an empty text when the file does not exist, because Read returns no bytes then. The
    // tests use that to show that nothing was stored.
    QString OptionsText() const { return TextOf(F.Read("config/trasklet/trasklet.ini")); }

    TProgramFolder F;
    QString Exe, Config;
    QByteArray Out, Err;
};

// 44 means that the page has no such plug-in, which is why "-b throws" gives it while "-x throws"
// gets as far as the conversion and ends with 147.
TEST_F(BatchModeProgram, ExitStatusTable)
{
    const QString Html = F.Write("a.html", SampleHtml);
    const QString NotAFolder = F.Write("file", "x");
    struct Case {
        QStringList Args;
        int Status;
    };
    const Case Cases[] = {
        {{"-x", "Nosuch", Html, F.Dir + "out"}, 44},
        {{"-x", "sample", Html, NotAFolder}, 145},
        {{"-B", "null", Html, F.Dir + "out"}, 146},
        {{"-x", "throws", Html, F.Dir + "out"}, 147},
        {{"-b", "throws", Html, F.Dir + "out"}, 44},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Run(C.Args), C.Status) << C.Args.join(' ').toStdString() << "\n" << Err.toStdString();
        // Options are stored only after a run that ends with 0.
        EXPECT_TRUE(OptionsText().isEmpty());
    }
    // Err holds the output of the table's last row by now, so the throwing conversion runs again
    // to get its message.
    Run({"-x", "throws", Html, F.Dir + "out"});
    EXPECT_TRUE(Err.contains("broken input")) << Err.toStdString();

    // The sample plug-in's failures are failures, and their reasons reach the user.
    struct Failure {
        QStringList Args;
        QString Reason;
    };
    // A folder takes the name of the output file, so the output folder itself is fine but
    // converted.xml cannot be opened for writing.
    QDir().mkpath(F.Dir + "blocked/converted.xml");
    const Failure Failures[] = {
        {{"-x", "sample", F.Dir + "gone.html", F.Dir + "out"}, QStringLiteral("が見つかりません")},
        {{"-x", "sample", F.Dir, F.Dir + "out"}, QStringLiteral("はフォルダです")},
        {{"-b", "sample", Exe, F.Dir + "out"}, QStringLiteral("はテキストファイルではありません")},
        {{"-x", "sample", Html, F.Dir + "blocked"}, QStringLiteral("に converted.xml を書けません")},
    };
    for (const Failure& C : Failures) {
        EXPECT_EQ(Run(C.Args), 147) << C.Args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(Err).contains(C.Reason)) << Err.toStdString();
        EXPECT_TRUE(OptionsText().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(F.Dir + "out/converted.xml"));

    EXPECT_EQ(Run({"--help"}), 0);
    // The system keeps the low eight bits of an exit status, so the help lists both numbers: 300 -
    // 256 = 44 and 401 - 256 = 145.
    for (const char* Row : {"44  (300)", "145  (401)", "146  (402)", "147  (403)"})
        EXPECT_TRUE(Out.contains(Row)) << Row;
}

TEST_F(BatchModeProgram, ConvertsWithoutDisplayAndStoresOptionsOnSuccess)
{
    const QString Html = F.Write("a.html", SampleHtml);
    // The plug-in is found although the case differs, and the options store its title and the
    // output folder with a slash added.
    ASSERT_EQ(Run({"-X", "SAMPLE", Html, F.Dir + "out"}), 0) << Err.toStdString();
    EXPECT_TRUE(F.Read("out/converted.xml").contains("<title>Other page</title>"));
    const QString Options = OptionsText();
    EXPECT_TRUE(Options.contains("LastSelectedPlugin1=Sample  v1.0.1")) << Options.toStdString();
    EXPECT_TRUE(Options.contains("Output1=" + F.Dir + "out/"));

    // Three arguments: the output goes into the program folder.
    ASSERT_EQ(Run({"-b", "sample", F.Dir + "out/converted.xml"}), 0) << Err.toStdString();
    // The input was the first run's output, so the link has passed through both directions, HTML
    // to XBEL and back.
    EXPECT_TRUE(F.Read("bookmarks.html").contains("<A HREF=\"http://example.com/\">Example</A>"));
    EXPECT_TRUE(OptionsText().contains("LastPageIndex=1"));
}

TEST_F(BatchModeProgram, PortableOptionsFileBesideTheProgram)
{
    const QString Html = F.Write("a.html", SampleHtml);
    // Has to exist before the run: its presence beside the program makes the options go there
    // instead of the configuration folder.
    F.Write("trasklet.ini", "");
    ASSERT_EQ(Run({"-x", "sample", Html, F.Dir + "out"}), 0) << Err.toStdString();
    EXPECT_TRUE(TextOf(F.Read("trasklet.ini")).contains("LastSelectedPlugin1=Sample  v1.0.1"));
    EXPECT_TRUE(OptionsText().isEmpty());
}

// "-x sample" has too few arguments for a hidden run and "-b!" asks for the window, so each row
// needs a display. The program then ends with 2 and writes the usage to standard error, leaving
// standard output empty.
TEST_F(BatchModeProgram, WithoutADisplayEveryWindowStartPrintsTheUsage)
{
    const QString Html = F.Write("a.html", SampleHtml);
    struct Case {
        QStringList Args;
        QMap<QString, QString> Display;
    };
    const Case Cases[] = {
        {{}, {}},
        {{"-x", "sample"}, {}},
        {{"-b!", "sample", Html, F.Dir + "out"}, {}},
        {{"--bogus"}, {}},
        {{"--version", "--help"}, {}},
        // A display that is named and cannot be reached.
        {{"-x", "sample"}, {{"DISPLAY", ":4242"}}},
        {{"--bogus"}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4242"}}},
        {{"--bogus"}, {{"QT_QPA_PLATFORM", "xcb"}}},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Run(C.Args, C.Display), 2) << C.Args.join(' ').toStdString() << "\n" << Err.toStdString();
        EXPECT_TRUE(Err.contains("Usage: trasklet")) << Err.toStdString();
        EXPECT_TRUE(Out.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(F.Dir + "out/converted.xml"));

    EXPECT_EQ(Run({"--version"}), 0) << Err.toStdString();
    EXPECT_EQ(Out, "Dovetrask 0.1.0.0\n");
}

TEST_F(BatchModeProgram, APluginThatCrashesWhileTheListIsReadBlocksNoConversion)
{
    F.AddPlugin("crashes");
    const QString Html = F.Write("a.html", SampleHtml);
    ASSERT_EQ(Run({"-x", "sample", Html, F.Dir + "out"}), 0) << Err.toStdString();
    EXPECT_TRUE(F.Read("out/converted.xml").contains("<title>Other page</title>"));
    // The plug-in left out is named on standard error only; the exit status of the conversion
    // stays 0.
    EXPECT_TRUE(Err.contains(QByteArray("trasklet: plug-in left out: " + QFile::encodeName(F.PluginDir) + "crashes.bcp: ")))
        << Err.toStdString();
    // The plug-in that crashed is not offered at all.
    EXPECT_EQ(Run({"-x", "crashes", Html, F.Dir + "out"}), 44) << Err.toStdString();
}
