/*
 * Checks the text side of printing without opening a page or a printer. Header and footer codes
 * are expanded against fixed page facts, dialog captions are retitled, and the default print
 * options are compared with those of the window's strip. The strip's header and footer are
 * themselves code strings, and the first two expansion cases run exactly these.
 */
#include "browser/pages/EmbeddedWBPrint.h"

#include <gtest/gtest.h>

#include <QLocale>

// The codes of a header or footer and their alignment marks.
TEST(ExpandPrintCodesTest, ExpandsCodesAndSplitsAtMarks)
{
    TPrintFacts F;
    F.Title = QStringLiteral("タイトル & more");
    // The "&b" inside this address is deliberate: if expanded text were scanned again, "&u" would
    // split the line in the middle of the address.
    F.URL = QStringLiteral("http://127.0.0.1/x?a=1&b=2");
    F.Time = QDateTime(QDate(2024, 3, 9), QTime(17, 5, 42));
    F.Page = 3;
    F.PageCount = 12;
    // Expected dates come from the default locale at run time, so the cases hold under any
    // regional setting; only "&T" is expected as fixed text.
    const QLocale L;
    const QString Date = L.toString(F.Time.date(), QLocale::ShortFormat);
    const struct {
        QString Code;
        // One mark sends the rest to the right and leaves the centre empty; with two, the middle
        // text is centred. A third mark vanishes and its text stays on the right, so "r&bmore"
        // gives "rmore". Unknown codes and a lone final "&" stay as written.
        TPrintLine Line;
    } Cases[] = {
        {QStringLiteral("&w&b&p/&P ページ"), {F.Title, {}, QStringLiteral("3/12 ページ")}},
        {QStringLiteral("&u&b&d"), {F.URL, {}, Date}},
        {QString(), {}},
        {QStringLiteral("plain"), {QStringLiteral("plain"), {}, {}}},
        {QStringLiteral("&b&bright"), {{}, {}, QStringLiteral("right")}},
        {QStringLiteral("l&bc&br"), {QStringLiteral("l"), QStringLiteral("c"), QStringLiteral("r")}},
        {QStringLiteral("l&bc&br&bmore"), {QStringLiteral("l"), QStringLiteral("c"), QStringLiteral("rmore")}},
        {QStringLiteral("A&&B &x&"), {QStringLiteral("A&B &x&"), {}, {}}},
        {QStringLiteral("&D|&T"), {L.toString(F.Time.date(), QLocale::LongFormat) + QStringLiteral("|17:05:42"), {}, {}}},
        {QStringLiteral("&t"), {L.toString(F.Time.time(), QLocale::ShortFormat), {}, {}}},
        // A code's text is not read for codes again.
        {QStringLiteral("&w&&p"), {F.Title + QStringLiteral("&p"), {}, {}}},
    };
    for (const auto& C : Cases) {
        const TPrintLine Got = ExpandPrintCodes(C.Code, F);
        EXPECT_EQ(Got, C.Line) << C.Code.toStdString() << " -> [" << Got.Left.toStdString() << "|"
                               << Got.Center.toStdString() << "|" << Got.Right.toStdString() << "]";
    }
}

// The full name must match, case included; in the doubled caption only the inner match is replaced
// and the words around it stay.
TEST(RetitleDialogCaptionTest, DropsTheMakerAndNamesTheProgram)
{
    const struct {
        const char* Title;
        const char* Result;
    } Cases[] = {
        {"Microsoft Internet Explorer", "Wendlarix"},
        {"Web ページ ダイアログ -- Microsoft Internet Explorer", "Web ページ ダイアログ -- Wendlarix"},
        {"Microsoft Microsoft Internet Explorer Internet Explorer", "Microsoft Wendlarix Internet Explorer"},
        {"microsoft internet explorer", "microsoft internet explorer"},
        {"印刷", "印刷"},
        {"", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(RetitleDialogCaption(QString::fromUtf8(C.Title), QStringLiteral("Wendlarix")), QString::fromUtf8(C.Result))
            << C.Title;
}

// A page's own options and those of the window's strip.
TEST(PrintOptionsTest, Defaults)
{
    const TPrintOptions Page;
    EXPECT_EQ(Page.HTMLHeader, QStringList{QStringLiteral("<HTML></HTML>")});
    EXPECT_TRUE(Page.Header.isEmpty());
    EXPECT_TRUE(Page.Footer.isEmpty());
    EXPECT_EQ(Page.Margins.Left + Page.Margins.Right + Page.Margins.Top + Page.Margins.Bottom, 0);
    EXPECT_EQ(Page.Orientation, TPrintOrientationOption::poPortrait);
    EXPECT_FALSE(Page.MeasureInInches);

    const TPrintOptions Strip = SiteCaptionPrintOptions();
    EXPECT_EQ(Strip.Header, QStringLiteral("&w&b&p/&P ページ"));
    EXPECT_EQ(Strip.Footer, QStringLiteral("&u&b&d"));
    EXPECT_EQ(Strip.HTMLHeader, Page.HTMLHeader);
    // Compared with the locale's answer because it differs between machines, while a page's own
    // default is always false.
    EXPECT_EQ(Strip.MeasureInInches, LocaleUsesInches());
}
