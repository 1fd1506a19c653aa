#include "controls/CaptionText.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QStyleOptionMenuItem>
#include <QTextDocument>
#include <QTextBoundaryFinder>

#include <algorithm>

int CaptionLineWidth(const QFontMetrics& Metrics)
{
    // About forty letters of the font, twenty of its ideographs.
    return Metrics.height() * 28;
}

QString ElideCaption(const QString& Text, const QFontMetrics& Metrics, int Lines, bool Mnemonics)
{
    const int Flags = Mnemonics ? Qt::TextShowMnemonic : 0;
    const int Line = CaptionLineWidth(Metrics);
    const auto Elide = [&](const QString& S, int Width) {
        return Metrics.horizontalAdvance(S) <= Width ? S : Metrics.elidedText(S, Qt::ElideMiddle, Width, Flags);
    };
    if (Lines <= 1)
        return Elide(Text, Line);
    // Each piece between two places a line may break at is one line at most.
    QString Pieces;
    QTextBoundaryFinder Breaks(QTextBoundaryFinder::Line, Text);
    qsizetype From = 0;
    for (qsizetype To = Breaks.toNextBoundary(); To > 0; To = Breaks.toNextBoundary()) {
        Pieces += Elide(Text.mid(From, To - From), Line);
        From = To;
    }
    Pieces += Text.mid(From);
    // Wrapped lines fill less than their width: the whole takes somewhat less than Lines.
    return Elide(Pieces, Line * Lines * 3 / 4);
}

QString BoundedBoxText(const QString& Text)
{
    constexpr qsizetype MaxLines = 40, MaxLineChars = 1000;
    const QChar Ellipsis(0x2026);
    // A cut never parts a surrogate pair.
    const auto Cut = [](QStringView S, qsizetype At) {
        return At > 0 && At < S.size() && S[At].isLowSurrogate() ? At + 1 : At;
    };
    QString Out;
    qsizetype Lines = 0, From = 0;
    while (From <= Text.size()) {
        qsizetype To = Text.indexOf(u'\n', From);
        if (To < 0)
            To = Text.size();
        if (Lines == MaxLines) {
            Out += Ellipsis;
            break;
        }
        if (Lines > 0)
            Out += u'\n';
        const QStringView Line = QStringView(Text).mid(From, To - From);
        if (Line.size() <= MaxLineChars) {
            Out += Line;
        } else {
            const qsizetype Head = Cut(Line, MaxLineChars / 2);
            const qsizetype Tail = Cut(Line, Line.size() - MaxLineChars / 2);
            Out += Line.left(Head);
            Out += Ellipsis;
            Out += Line.mid(Tail);
        }
        ++Lines;
        From = To + 1;
    }
    return Out;
}

namespace {

// Whether the unit makes a glyph of its own whose advance shaping does not change beyond
// kerning: no combining mark, joiner, surrogate or letter of a script that joins or reorders.
bool StandsAlone(char16_t U)
{
    return (U >= 0x20 && U < 0x7F) || (U >= 0xA0 && U < 0x180)     // Latin
           || (U >= 0x3000 && U < 0x302A) || (U >= 0x3030 && U < 0x3040)  // CJK marks, not the tone marks
           || (U >= 0x3041 && U < 0x3097) || (U >= 0x309B && U < 0x3100)  // kana, not the combining sound marks
           || (U >= 0x4E00 && U < 0xA000)                               // ideographs
           || (U >= 0xAC00 && U < 0xD7A4)                               // Hangul syllables
           || (U >= 0xFF01 && U < 0xFF9E);                              // full-width and half-width forms
}

}  // namespace

bool TCaptionCutter::SurelyFits(QStringView Text, int Width)
{
    // Each advance is rounded to a pixel, the text's total only once; kerning may widen a pair
    // a little: half a pixel for each character and a sixteenth more are kept spare.
    const int Room = Width - 1;
    int Sum = 0;
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        if (!StandsAlone(U))
            return false;
        auto It = FAdvances.constFind(U);
        if (It == FAdvances.cend())
            It = FAdvances.insert(U, FMetrics.horizontalAdvance(C));
        Sum += *It;
        if (Sum + Sum / 16 + (Text.size() + 1) / 2 > Room)
            return false;
    }
    return true;
}

QString TCaptionCutter::Cut(const QString& Caption, int Width)
{
    if (SurelyFits(Caption, Width))
        return Caption;
    return FMetrics.elidedText(Caption, Qt::ElideRight, Width, Qt::TextShowMnemonic);
}

void TCaptionStyle::polish(QWidget* Widget)
{
    QProxyStyle::polish(Widget);
    // A box is polished as it is first shown, before it takes its size from its text.
    auto* Box = qobject_cast<QMessageBox*>(Widget);
    if (!Box || Box->textFormat() == Qt::RichText || Box->textFormat() == Qt::MarkdownText
        || (Box->textFormat() == Qt::AutoText && Qt::mightBeRichText(Box->text())))
        return;
    QStringList Lines = Box->text().split(u'\n');
    for (QString& Line : Lines)
        Line = ElideCaption(Line, Box->fontMetrics(), 4);
    if (const QString Text = Lines.join(u'\n'); Text != Box->text())
        Box->setText(Text);
}

QSize TCaptionStyle::sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                                      const QWidget* Widget) const
{
    QSize S = QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    if (Type != CT_MenuItem || !Option)
        return S;
    const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (!Item)
        return S;
    // What the caption takes beyond one caption line comes off the item.
    const QString Caption = Item->text.section(u'\t', 0, 0);
    const int Wide = Item->fontMetrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, Caption).width();
    const int Over = Wide - CaptionLineWidth(Item->fontMetrics);
    if (Over > 0)
        S.setWidth(std::max(S.width() - Over, 0));
    return S;
}

void TCaptionStyle::drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                                const QWidget* Widget) const
{
    if (Element == CE_MenuItem)
        if (const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option)) {
            const qsizetype Tab = Item->text.indexOf(u'\t');
            const QString Caption = Tab < 0 ? Item->text : Item->text.left(Tab);
            const QString Shown = ElideCaption(Caption, Item->fontMetrics, 1, true);
            if (Shown != Caption) {
                QStyleOptionMenuItem Copy(*Item);
                Copy.text = Tab < 0 ? Shown : Shown + Item->text.mid(Tab);
                QProxyStyle::drawControl(Element, &Copy, Painter, Widget);
                return;
            }
        }
    QProxyStyle::drawControl(Element, Option, Painter, Widget);
}
