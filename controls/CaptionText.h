#pragma once
// Captions made of outside text (a page title, an address, a file name) in menus and message
// boxes stay a sane width: a text wider than its room loses its middle to "…", so its start
// and its end (the question after a title, a file's extension) still show.

#include <QFontMetrics>
#include <QHash>
#include <QProxyStyle>
#include <QString>

// The widest one line of a caption shows in Metrics' font: a menu item, or one line of a box.
int CaptionLineWidth(const QFontMetrics& Metrics);

// Text, shortened in its middle where needed, so that it takes at most Lines lines of
// CaptionLineWidth when wrapped, and no piece of it that cannot wrap (a word, an address) is
// wider than one line. A menu item has one line (Mnemonics: its "&" marks a letter, "&&" is one
// "&"); a line of a message box four.
QString ElideCaption(const QString& Text, const QFontMetrics& Metrics, int Lines = 1, bool Mnemonics = false);

// Outside text bound for a message box, cut before any layout measures it: at most 40 lines
// (a last "…" line tells that more followed), each of at most 1,000 characters with its middle
// cut, which the box's style then fits to four caption lines (TCaptionStyle below).
QString BoundedBoxText(const QString& Text);

// Cuts captions to a width in one font, as QFontMetrics::elidedText(Caption, Qt::ElideRight,
// Width, Qt::TextShowMnemonic) does, for many captions in a row (the items of a menu). Most
// captions fit: one made only of characters that each take one glyph of their own (Latin,
// kana, CJK ideographs, Hangul, full-width forms) is measured by the characters' own advances
// (kept as each is first met) and shown whole when it fits with room to spare for what shaping
// changes (kerning, rounding); any other is laid out and cut by the font's metrics.
class TCaptionCutter {
public:
    explicit TCaptionCutter(const QFont& Font) : FMetrics(Font) {}
    QString Cut(const QString& Caption, int Width);
    const QFontMetrics& Metrics() const { return FMetrics; }

private:
    bool SurelyFits(QStringView Text, int Width);
    QFontMetrics FMetrics;
    QHash<char16_t, int> FAdvances;
};

// The application's style with captions kept to their room, by one rule for every menu and
// every message box: a menu item is never wider than one caption line, its caption (the part
// before a tab's shortcut) shortened by ElideCaption when drawn; each line of a message box's
// plain text is shortened to four caption lines as the box is first shown.
class TCaptionStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    using QProxyStyle::polish;
    void polish(QWidget* Widget) override;
    QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                           const QWidget* Widget) const override;
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override;
};
