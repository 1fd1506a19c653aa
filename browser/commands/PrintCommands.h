#pragma once
// Printing the active page, its print preview and the printer's page setup. The window keeps
// one printer and one set of print options (the site-caption strip's header and footer, the
// margins and orientation of the page setup) for every print. The dialogs go through
// replaceable hooks, so tests answer them without a dialog.

#include "browser/pages/EmbeddedWBPrint.h"

#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class TCommandHandlers;
class TformMain;

class TPrintCommands : public std::enable_shared_from_this<TPrintCommands> {
public:
    explicit TPrintCommands(TformMain& Main);
    ~TPrintCommands();

    TPrintOptions PrintOptions;
    // Made at its first use (a window that never prints asks no print system).
    QPrinter* Printer();

    // The printer dialog (true: print); by default QPrintDialog.
    std::function<bool(QPrinter* Printer)> AskPrinter;
    // Runs the preview dialog; by default its exec().
    std::function<void(QPrintPreviewDialog& Dialog)> ShowPreview;
    // The page setup dialog (true: take its choices); by default QPageSetupDialog.
    std::function<bool(QPrinter* Printer)> AskPageSetup;
    // A print has ended (Ok: it printed).
    std::function<void(bool Ok)> OnPrinted;

    void actionBrowserPrintExecute();
    void actionBrowserPrintPreviewExecute();
    void actionBrowserPrintOptionsExecute();

private:
    TformMain& Main;
    std::unique_ptr<QPrinter> FPrinter;
};

std::shared_ptr<TPrintCommands> RegisterPrintCommands(TCommandHandlers& Table, TformMain& Main);
