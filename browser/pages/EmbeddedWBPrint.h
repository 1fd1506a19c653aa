#pragma once
// The print side of the page host: the print options a page carries, the header and footer in
// the page-setup code notation, and printing a page's document to a printer (or a PDF file)
// with that header and footer. The engine lays the document out as PDF; each of its pages is
// drawn onto the printer with the header above and the footer below it, and its words are laid
// over the picture as invisible text, so a PDF file printed this way keeps the page's text.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWebEnginePage;

struct TMargins {
    double Left = 0;
    double Right = 0;
    double Top = 0;
    double Bottom = 0;
};

enum class TPrintOrientationOption { poPortrait, poLandscape };

struct TPrintOptions {
    TMargins Margins;
    // Page header and footer in the page-setup code notation (see ExpandPrintCodes).
    QString Header;
    // The HTML template that goes along with a print; kept, not used by the engine's printing.
    QStringList HTMLHeader{QStringLiteral("<HTML></HTML>")};
    QString Footer;
    TPrintOrientationOption Orientation = TPrintOrientationOption::poPortrait;
    // Margins are in inches when set, else in millimetres.
    bool MeasureInInches = false;
};

// The options of the window's site-caption strip, which the print commands use: the title with
// the page number and count on the right above, the address with the date on the right below.
TPrintOptions SiteCaptionPrintOptions();
// Whether the user's locale measures in inches.
bool LocaleUsesInches();

// What the codes of a header or footer stand for on one printed page.
struct TPrintFacts {
    QString Title;
    QString URL;
    QDateTime Time;
    int Page = 1;
    int PageCount = 1;
};

// One header or footer line, split by its alignment marks.
struct TPrintLine {
    QString Left;
    QString Center;
    QString Right;
    bool operator==(const TPrintLine&) const = default;
};

// Expands the codes of Code: &w title, &u address, &d short date, &D long date, &t time,
// &T 24-hour time, &p page number, &P page count, && an ampersand; another "&x" stays as it
// is. "&b" splits the line: with one mark the rest goes to the right, with two the middle part
// is centred and the last goes to the right.
TPrintLine ExpandPrintCodes(const QString& Code, const TPrintFacts& Facts);

// A dialog's title as the page host shows it: the first "Microsoft " dropped and the first
// "Internet Explorer" replaced by AppTitle (both case-sensitive).
QString RetitleDialogCaption(const QString& Title, const QString& AppTitle);

// Lays Page's document out as PDF for Printer's paper and Options; Done gets the PDF bytes
// (empty on failure).
void LayoutPageForPrint(QWebEnginePage* Page, QPrinter* Printer, const TPrintOptions& Options,
                        std::function<void(const QByteArray& Pdf)> Done);
// Draws the PDF pages of Pdf on Printer with Options' header and footer; false when Pdf holds
// no page or the printer cannot be painted on.
bool DrawPdfOnPrinter(const QByteArray& Pdf, QPrinter* Printer, const TPrintOptions& Options, const TPrintFacts& Facts);
