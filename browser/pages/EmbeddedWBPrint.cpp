/*
 * Printing runs in two steps, joined by a block of PDF bytes. LayoutPageForPrint has the web
 * engine lay the page out as PDF and returns before the bytes exist; they arrive in a callback.
 * DrawPdfOnPrinter then draws each PDF page as a picture, adds transparent text over it, and
 * paints the header and footer lines. Both steps need the same options, because the first leaves
 * blank the bands that the second fills.
 */
#include "browser/pages/EmbeddedWBPrint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryFile>
#include <QWebEnginePage>

#include <algorithm>

namespace {

// The band a header or footer line takes between the margin and the document.
constexpr double BandMillimetres = 10;
// The header and footer text size in points.
constexpr double LinePoints = 9;
// Pages are drawn as pictures at this resolution at most (the printer's own may be far higher).
constexpr int PictureDpi = 150;

double Millimetres(double Value, bool Inches)
{
    return Inches ? Value * 25.4 : Value;
}

// The margins of the document's own layout: the user's, with the bands of a header and footer.
QMarginsF DocumentMargins(const TPrintOptions& O)
{
    // The bands are added after conversion, since they are already in millimetres: a top margin of
    // 0.5 inch with a header gives 12.7 + 10 = 22.7 mm. The tests for an empty Header and Footer
    // must match those in DrawPdfOnPrinter, or a line would print over the document.
    const TMargins& M = O.Margins;
    const bool In = O.MeasureInInches;
    return QMarginsF(Millimetres(M.Left, In), Millimetres(M.Top, In) + (O.Header.isEmpty() ? 0 : BandMillimetres),
                     Millimetres(M.Right, In), Millimetres(M.Bottom, In) + (O.Footer.isEmpty() ? 0 : BandMillimetres));
}

QPageLayout::Orientation LayoutOrientation(const TPrintOptions& O)
{
    return O.Orientation == TPrintOrientationOption::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void DrawLine(QPainter& P, const QRectF& Band, const TPrintLine& Line)
{
    P.drawText(Band, int(Qt::AlignLeft | Qt::AlignVCenter), Line.Left);
    P.drawText(Band, int(Qt::AlignHCenter | Qt::AlignVCenter), Line.Center);
    P.drawText(Band, int(Qt::AlignRight | Qt::AlignVCenter), Line.Right);
}

// Lays each line of the page's text over its place in the picture, fitted to the line's box,
// in a colour that does not show, so the printed text can be found and copied.
void DrawTextLayer(QPainter& P, QPdfDocument& Doc, int Page, double Scale)
{
    const QString All = Doc.getAllText(Page).text();
    P.save();
    P.setPen(QColor(0, 0, 0, 0));
    qsizetype Start = 0;
    while (Start < All.size()) {
        qsizetype End = All.indexOf(u'\n', Start);
        if (End < 0)
            End = All.size();
        const QString Raw = All.mid(Start, End - Start);
        const int From = int(Start);
        // Moves on before the checks below, so a skipped line cannot stall the loop. For a last
        // line without a newline this gives size + 1, which ends it.
        Start = End + 1;
        // Ligatures and other presentation forms go back to their letters.
        const QString Line = Raw.trimmed().normalized(QString::NormalizationForm_KC);
        if (Line.isEmpty())
            continue;
        // The box is looked up with the raw offset and length, because trimming and normalizing
        // change the count: one "ﬁ" ligature becomes two letters.
        const QRectF R = Doc.getSelectionAtIndex(Page, From, int(Raw.size())).boundingRectangle();
        if (R.isEmpty())
            continue;
        const QRectF Box(R.x() * Scale, R.y() * Scale, R.width() * Scale, R.height() * Scale);
        QFont F = P.font();
        F.setPixelSize(std::max(1, int(Box.height())));
        const QFontMetricsF M(F, P.device());
        const double Width = M.horizontalAdvance(Line);
        // Both values are divisors below.
        if (Width <= 0 || M.height() <= 0)
            continue;
        P.save();
        P.setFont(F);
        P.translate(Box.topLeft());
        // Width and height stretch separately: text measuring 200 wide in a box 300 wide is drawn
        // at 1.5 across. The baseline sits at the ascent, so the top of the text meets the top of
        // the box.
        P.scale(Box.width() / Width, Box.height() / M.height());
        P.drawText(QPointF(0, M.ascent()), Line);
        P.restore();
    }
    P.restore();
}

}  // namespace

TPrintOptions SiteCaptionPrintOptions()
{
    TPrintOptions O;
    O.Header = QStringLiteral("&w&b&p/&P ページ");
    O.Footer = QStringLiteral("&u&b&d");
    // The margins keep their default of 0 here, so this only sets the unit for margins a caller
    // fills in later.
    O.MeasureInInches = LocaleUsesInches();
    return O;
}

bool LocaleUsesInches()
{
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ||
           QLocale().measurementSystem() == QLocale::ImperialUKSystem;
}

TPrintLine ExpandPrintCodes(const QString& Code, const TPrintFacts& Facts)
{
    // Starts with one empty part, so there is a last part to append to; each "&b" opens another.
    // "&u&b&d" thus ends as address left and date right.
    QStringList Parts{QString()};
    const QLocale L;
    for (qsizetype I = 0; I < Code.size(); ++I) {
        const QChar C = Code[I];
        // An ampersand at the very end has no code letter after it and is kept as text. Inserted
        // values are not scanned again, so a title containing "&p" prints unchanged.
        if (C != u'&' || I + 1 >= Code.size()) {
            Parts.last() += C;
            continue;
        }
        const QChar K = Code[++I];
        switch (K.unicode()) {
        case u'w': Parts.last() += Facts.Title; break;
        case u'u': Parts.last() += Facts.URL; break;
        case u'd': Parts.last() += L.toString(Facts.Time.date(), QLocale::ShortFormat); break;
        case u'D': Parts.last() += L.toString(Facts.Time.date(), QLocale::LongFormat); break;
        case u't': Parts.last() += L.toString(Facts.Time.time(), QLocale::ShortFormat); break;
        case u'T': Parts.last() += Facts.Time.time().toString(QStringLiteral("HH:mm:ss")); break;
        case u'p': Parts.last() += QString::number(Facts.Page); break;
        case u'P': Parts.last() += QString::number(Facts.PageCount); break;
        case u'&': Parts.last() += u'&'; break;
        case u'b': Parts.append(QString()); break;
        default: Parts.last() += C; Parts.last() += K; break;
        }
    }
    TPrintLine Line;
    Line.Left = Parts.value(0);
    if (Parts.size() == 2) {
        Line.Right = Parts[1];
    } else if (Parts.size() > 2) {
        Line.Center = Parts[1];
        // Marks past the second stay in the right part as they were written.
        Line.Right = Parts.mid(2).join(QString());
    }
    return Line;
}

QString RetitleDialogCaption(const QString& Title, const QString& AppTitle)
{
    QString T = Title;
    const qsizetype M = T.indexOf(QLatin1String("Microsoft "));
    if (M >= 0)
        T.remove(M, 10);
    // Searched after the removal above, so the position fits the shortened text: "Microsoft
    // Internet Explorer" becomes just AppTitle.
    const qsizetype I = T.indexOf(QLatin1String("Internet Explorer"));
    if (I >= 0)
        T.replace(I, 17, AppTitle);
    return T;
}

void LayoutPageForPrint(QWebEnginePage* Page, QPrinter* Printer, const TPrintOptions& Options,
                        std::function<void(const QByteArray& Pdf)> Done)
{
    const QPageLayout Layout(Printer->pageLayout().pageSize(), LayoutOrientation(Options), DocumentMargins(Options),
                             QPageLayout::Millimeter);
    // The page may be destroyed before the PDF is ready. Done is then not called, so a caller must
    // not count on it for clean-up.
    QPointer<QWebEnginePage> Guard(Page);
    Page->printToPdf(
        [Guard, Done = std::move(Done)](const QByteArray& Pdf) {
            if (Guard && Done)
                Done(Pdf);
        },
        Layout);
}

bool DrawPdfOnPrinter(const QByteArray& Pdf, QPrinter* Printer, const TPrintOptions& Options, const TPrintFacts& Facts)
{
    // The reader takes a file; the bytes go to a private temporary one.
    QTemporaryFile File;
    // The flush matters because the reader opens the file by name and would miss bytes still
    // buffered. File is declared before Doc and so outlives it.
    if (Pdf.isEmpty() || !File.open() || File.write(Pdf) != Pdf.size() || !File.flush())
        return false;
    QPdfDocument Doc;
    if (Doc.load(File.fileName()) != QPdfDocument::Error::None || Doc.pageCount() <= 0)
        return false;

    // Full page puts the origin at the paper's corner; the PDF already contains the margins. Both
    // settings come before painting begins, so the first page has them too.
    Printer->setFullPage(true);
    Printer->setPageOrientation(LayoutOrientation(Options));
    QPainter P;
    if (!P.begin(Printer))
        return false;
    const double Res = Printer->resolution();
    const auto Px = [&](double Mm) { return Mm / 25.4 * Res; };
    const TMargins& M = Options.Margins;
    const bool In = Options.MeasureInInches;
    QFont LineFont = P.font();
    // At 600 dpi this is 9 / 72 * 600 = 75 pixels.
    LineFont.setPixelSize(std::max(1, int(LinePoints / 72 * Res)));

    TPrintFacts F = Facts;
    // Filled in once, before the loop, so every page shows the same time.
    if (!F.Time.isValid())
        F.Time = QDateTime::currentDateTime();
    F.PageCount = Doc.pageCount();
    for (int I = 0; I < Doc.pageCount(); ++I) {
        // Beginning to paint already opened the first page, so a new one is asked for only between
        // pages.
        if (I > 0 && !Printer->newPage())
            return false;
        const QSizeF Points = Doc.pagePointSize(I);
        const QRectF Paper = Printer->paperRect(QPrinter::DevicePixel);
        const double Scale = Paper.width() / Points.width();
        // A 612 x 792 point page on 600 dpi paper 5100 pixels wide has Scale 8.33, but is rendered
        // at 150 dpi as 1275 x 1650 and stretched to fit.
        const QSize Picture = (Points * (std::min<double>(Res, PictureDpi) / 72)).toSize();
        P.drawImage(QRectF(0, 0, Points.width() * Scale, Points.height() * Scale), Doc.render(I, Picture));
        DrawTextLayer(P, Doc, I, Scale);

        F.Page = I + 1;
        P.setFont(LineFont);
        P.setPen(Qt::black);
        const double Left = Px(Millimetres(M.Left, In));
        const double Width = Paper.width() - Left - Px(Millimetres(M.Right, In));
        if (!Options.Header.isEmpty())
            DrawLine(P, QRectF(Left, Px(Millimetres(M.Top, In)), Width, Px(BandMillimetres)),
                     ExpandPrintCodes(Options.Header, F));
        // The band ends at the bottom margin: on 297 mm paper with a 15 mm margin it runs from 272
        // to 282 mm.
        if (!Options.Footer.isEmpty())
            DrawLine(P,
                     QRectF(Left, Paper.height() - Px(Millimetres(M.Bottom, In)) - Px(BandMillimetres), Width,
                            Px(BandMillimetres)),
                     ExpandPrintCodes(Options.Footer, F));
    }
    return P.end();
}
