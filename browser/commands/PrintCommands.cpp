/*
 * Prints and previews the active page by having it laid out as a PDF and then drawing that PDF on
 * the printer. The layout answers through a callback, so everything needed afterwards is held
 * weakly and tested again when the answer arrives. Print, preview and page setup share one lazily
 * made printer and one PrintOptions, so a margin chosen in the page setup holds for later prints.
 * The object must be owned by a shared_ptr, as RegisterPrintCommands arranges.
 */
#include "browser/commands/PrintCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/MainPages.h"
#include "browser/window/Main.h"

#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

TPrintCommands::TPrintCommands(TformMain& Main)
    : PrintOptions(SiteCaptionPrintOptions()), Main(Main)
{
    AskPrinter = [&Main](QPrinter* P) {
        QPrintDialog D(P, &Main);
        return D.exec() == QDialog::Accepted;
    };
    ShowPreview = [](QPrintPreviewDialog& D) { D.exec(); };
    AskPageSetup = [&Main](QPrinter* P) {
        QPageSetupDialog D(P, &Main);
        return D.exec() == QDialog::Accepted;
    };
}

// Defined here because the header only declares QPrinter, and the unique_ptr needs the complete
// type to delete it.
TPrintCommands::~TPrintCommands() = default;

QPrinter* TPrintCommands::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return FPrinter.get();
}

void TPrintCommands::actionBrowserPrintExecute()
{
    // The printer dialog runs its own event loop, in which the page can be destroyed; the QPointer
    // then turns null. The tests below go from left to right, so no printer is made and no dialog
    // opens without a page and a document.
    QPointer<TEmbeddedWB> Page(Main.Pages().ActiveBrowser());
    if (!Page || !Main.Pages().HasActiveDocument() || !AskPrinter || !AskPrinter(Printer()))
        return;
    // The page may have been closed while the printer was chosen.
    if (!Page || Page->Released())
        return;
    // The layout comes back later: by then these commands may have been replaced.
    std::weak_ptr<TPrintCommands> Self = weak_from_this();
    // The callback holds weak references, so a pending layout keeps neither the commands nor the
    // page alive; if either is gone, the PDF is dropped and OnPrinted is not called.
    LayoutPageForPrint(Page->page(), Printer(), PrintOptions, [Self, Page](const QByteArray& Pdf) {
        const std::shared_ptr<TPrintCommands> C = Self.lock();
        if (!C || !Page)
            return;
        TPrintFacts Facts;
        Facts.Title = Page->DocumentTitle();
        Facts.URL = Page->LocationURL();
        // A failed drawing is reported too, as OnPrinted(false).
        const bool Ok = DrawPdfOnPrinter(Pdf, C->Printer(), C->PrintOptions, Facts);
        if (C->OnPrinted)
            C->OnPrinted(Ok);
    });
}

// The preview paints at once when asked, so the document is laid out first and the dialog
// opens with its pages, from the event loop rather than inside the engine's answer.
void TPrintCommands::actionBrowserPrintPreviewExecute()
{
    TEmbeddedWB* B = Main.Pages().ActiveBrowser();
    if (!B || !Main.Pages().HasActiveDocument())
        return;
    std::weak_ptr<TPrintCommands> Self = weak_from_this();
    QPointer<TEmbeddedWB> Page(B);
    LayoutPageForPrint(B->page(), Printer(), PrintOptions, [Self, Page](const QByteArray& Pdf) {
        const std::shared_ptr<TPrintCommands> C = Self.lock();
        if (!C || !Page || Pdf.isEmpty() || !C->ShowPreview)
            return;
        TPrintFacts Facts;
        Facts.Title = Page->DocumentTitle();
        Facts.URL = Page->LocationURL();
        // The window is the context of the timer, so the call is dropped if the window goes first.
        // Self is locked again because the commands may go between the two steps; the page is no
        // longer needed, as Pdf and Facts are copies.
        QTimer::singleShot(0, &C->Main, [Self, Pdf, Facts] {
            const std::shared_ptr<TPrintCommands> C = Self.lock();
            if (!C)
                return;
            QPrintPreviewDialog D(C->Printer(), &C->Main);
            // The preview can ask for its pages more than once, and each painting uses this same
            // copy of the options.
            const TPrintOptions Options = C->PrintOptions;
            QObject::connect(&D, &QPrintPreviewDialog::paintRequested, &D,
                             [Pdf, Options, Facts](QPrinter* P) { DrawPdfOnPrinter(Pdf, P, Options, Facts); });
            // D lives on the stack, so a replacement for ShowPreview must be done with the dialog
            // when it returns.
            C->ShowPreview(D);
        });
    });
}

// The page setup's margins and orientation become the print options, in the unit they are
// kept in.
void TPrintCommands::actionBrowserPrintOptionsExecute()
{
    if (!AskPageSetup || !AskPageSetup(Printer()))
        return;
    const QPageLayout L = Printer()->pageLayout();
    // The margins are read in the unit of PrintOptions: 25.4 mm becomes 1 when MeasureInInches is
    // set and stays 25.4 otherwise.
    const QMarginsF M = L.margins(PrintOptions.MeasureInInches ? QPageLayout::Inch : QPageLayout::Millimeter);
    // TMargins is filled as left, right, top, bottom, which differs from the left, top, right,
    // bottom order of QMarginsF.
    PrintOptions.Margins = TMargins{M.left(), M.right(), M.top(), M.bottom()};
    PrintOptions.Orientation = L.orientation() == QPageLayout::Landscape ? TPrintOrientationOption::poLandscape
                                                                          : TPrintOrientationOption::poPortrait;
}

std::shared_ptr<TPrintCommands> RegisterPrintCommands(TCommandHandlers& Table, TformMain& Main)
{
    // make_shared is required: without a shared owner weak_from_this gives an empty pointer, and
    // the layout callbacks would return without printing.
    auto C = std::make_shared<TPrintCommands>(Main);
    Table.Add(u"actionBrowserPrint"_qs, [C](const TCommandInvocation&) { C->actionBrowserPrintExecute(); });
    Table.Add(u"actionBrowserPrintPreview"_qs, [C](const TCommandInvocation&) { C->actionBrowserPrintPreviewExecute(); });
    Table.Add(u"actionBrowserPrintOptions"_qs, [C](const TCommandInvocation&) { C->actionBrowserPrintOptionsExecute(); });
    return C;
}
