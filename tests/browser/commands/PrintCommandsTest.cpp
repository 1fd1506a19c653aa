/*
 * Runs the print, page setup and preview commands on a real main window showing pages from a local
 * test server. Each test registers the print commands on the window, puts lambdas into their hooks
 * where a user would answer a dialog, and runs a command by its action name. Results are read back
 * from the hooks, from PrintOptions or from a PDF written to a temporary folder. The page has to
 * be loaded and its document active before a print is expected to give output.
 */
#include "browser/commands/PrintCommands.h"

#include "support/MainWindowFixture.h"

#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>

namespace {

class PrintCommandsTest : public MainWindowFixture {
protected:
    static void Run(TformMain& Main, const QString& Name)
    {
        // True is expected for a cancelled dialog too, so it means the command was handled, not
        // that something was printed.
        EXPECT_TRUE(Main.CommandHandlers().Run(TCommandInvocation{nullptr, Name, 0x13B, 0})) << Name.toStdString();
    }
    // The text of a PDF file as pdftotext reads it (every run of blanks made one space, the
    // ligatures of the type written as their letters).
    static QString PdfText(const QString& File)
    {
        QProcess P;
        // The last argument, "-", sends the text to standard output instead of a file beside the
        // PDF.
        P.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), File, QStringLiteral("-")});
        // A failure comes back as text, so the caller's search for words fails and, where it
        // prints the text, shows the reason. A program that could not be started ends here too.
        if (!P.waitForFinished(60000) || P.exitCode() != 0)
            return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(P.readAllStandardError()));
        // KC turns the single character "ﬁ" into "f" and "i", so "figures" is found however the
        // font drew it; simplified() also joins words parted by a line break.
        return QString::fromUtf8(P.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
    }
    // Prints the active page to File through the print command; answers whether it printed.
    static bool PrintTo(TformMain& Main, TPrintCommands& Print, const QString& File)
    {
        // -1 means no answer yet; OnPrinted makes it 0 or 1, which keeps a failed print apart from
        // one still running.
        int Printed = -1;
        // Both hooks refer to this call's locals, so every print sets them anew.
        Print.AskPrinter = [&](QPrinter* P) {
            P->setOutputFormat(QPrinter::PdfFormat);
            P->setOutputFileName(File);
            return true;
        };
        Print.OnPrinted = [&](bool Ok) { Printed = Ok; };
        Run(Main, u"actionBrowserPrint"_qs);
        return WaitUntil([&] { return Printed != -1; }) && Printed == 1;
    }
};

}  // namespace

// A print to a PDF file needs no printer: the file holds the page's words, the title with
// "1/1 ページ" above and the address below; a cancelled printer dialog prints nothing.
TEST_F(PrintCommandsTest, PrintsToAPdfFile)
{
    TPageServer Server;
    Server.Page("/print", "<html><head><title>Printable</title></head>"
                          "<body><h1>Quarterly figures</h1><p>Seventeen apples and twelve pears.</p></body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/print"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "Printable"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveDocument(); }));
    auto Print = RegisterPrintCommands(Main->CommandHandlers(), *Main);

    QTemporaryDir Dir;
    int Asked = 0;
    // Counts the question, then answers false, as Cancel does.
    Print->AskPrinter = [&](QPrinter*) { return ++Asked, false; };
    Run(*Main, u"actionBrowserPrint"_qs);
    EXPECT_EQ(Asked, 1);

    const QString File = Dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(PrintTo(*Main, *Print, File));
    const QString Text = PdfText(File);
    for (const QString& Want : {QStringLiteral("Quarterly figures"), QStringLiteral("Seventeen apples and twelve pears."),
                                QStringLiteral("Printable"), QStringLiteral("1/1 ページ"), Server.URL("/print")})
        EXPECT_TRUE(Text.contains(Want)) << Want.toStdString() << " not in: " << Text.toStdString();
    // The only file is the accepted print's: the cancelled one left nothing behind.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.pdf")});
}

// The page setup's orientation and margins are kept and used by the next print.
TEST_F(PrintCommandsTest, PageSetupGoesIntoThePrint)
{
    TPageServer Server;
    Server.Page("/p", "<html><head><title>P</title></head><body>landscape words</body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/p"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "P"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveDocument(); }));
    auto Print = RegisterPrintCommands(Main->CommandHandlers(), *Main);
    // Margins are compared in millimetres below: 5 mm comes back as 5, where inches would give
    // about 0.2.
    Print->PrintOptions.MeasureInInches = false;

    // The same changes as in the accepted setup further down, so only the answer false can keep
    // the orientation at portrait.
    Print->AskPageSetup = [](QPrinter* P) {
        P->setPageOrientation(QPageLayout::Landscape);
        P->setPageMargins(QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter);
        return false;
    };
    Run(*Main, u"actionBrowserPrintOptions"_qs);
    EXPECT_EQ(Print->PrintOptions.Orientation, TPrintOrientationOption::poPortrait) << "a cancelled setup is not taken";

    Print->AskPageSetup = [](QPrinter* P) {
        P->setPageOrientation(QPageLayout::Landscape);
        // Four different values, so that two swapped sides would show.
        P->setPageMargins(QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter);
        return true;
    };
    Run(*Main, u"actionBrowserPrintOptions"_qs);
    EXPECT_EQ(Print->PrintOptions.Orientation, TPrintOrientationOption::poLandscape);
    EXPECT_NEAR(Print->PrintOptions.Margins.Left, 5, 0.01);
    EXPECT_NEAR(Print->PrintOptions.Margins.Top, 6, 0.01);
    EXPECT_NEAR(Print->PrintOptions.Margins.Right, 7, 0.01);
    EXPECT_NEAR(Print->PrintOptions.Margins.Bottom, 8, 0.01);

    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(PrintTo(*Main, *Print, File));
    QPdfDocument Doc;
    ASSERT_EQ(Doc.load(File), QPdfDocument::Error::None);
    ASSERT_GE(Doc.pageCount(), 1);
    EXPECT_GT(Doc.pagePointSize(0).width(), Doc.pagePointSize(0).height());
    EXPECT_TRUE(PdfText(File).contains(QStringLiteral("landscape words")));
}

// The preview opens with the laid-out pages; without a document it does not open.
TEST_F(PrintCommandsTest, PreviewShowsThePages)
{
    TPageServer Server;
    // 3000px is more than two A4 sheets at 96 px an inch (about 1123 px each), hence at least two
    // pages.
    Server.Page("/v", "<html><head><title>V</title></head><body><div style='height:3000px'>tall</div>end</body></html>");
    auto Main = NewWindow();
    auto Print = RegisterPrintCommands(Main->CommandHandlers(), *Main);
    int Pages = -1;
    Print->ShowPreview = [&](QPrintPreviewDialog& D) {
        auto* W = D.findChild<QPrintPreviewWidget*>();
        // A failed ASSERT leaves only this lambda; Pages then stays -1 and the wait at the end of
        // the test fails.
        ASSERT_NE(W, nullptr);
        // Has the pages painted now, so that pageCount() has laid-out pages to count.
        W->updatePreview();
        Pages = W->pageCount();
    };
    Run(*Main, u"actionBrowserPrintPreview"_qs);

    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/v"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "V"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveDocument(); }));
    Run(*Main, u"actionBrowserPrintPreview"_qs);
    ASSERT_TRUE(WaitUntil([&] { return Pages != -1; }));
    EXPECT_GE(Pages, 2);
}
