#pragma once
// Progress gauge: a value between a minimum and a maximum shown as text, a horizontal gradient
// bar, a vertical bar, a pie or a needle, with the percentage (or a caller's text) drawn inverted
// over it. PaintTo draws it anywhere, as the status bar's progress panel does.

#include "platform/Graphics.h"

#include <QImage>
#include <QWidget>

class QPainter;

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };
enum TGaugeAlignment { gaLeftJustify, gaRightJustify, gaCenter };
enum TGaugeLayout { glTop, glCenter, glBottom };
enum TGaugeBorderStyle { gbsNone, gbsSingle };

class TGaugePlus : public QWidget {
    Q_OBJECT
public:
    explicit TGaugePlus(QWidget* Parent = nullptr);

    TGaugeKind Kind() const { return FKind; }
    void SetKind(TGaugeKind Value);
    int MinValue() const { return FMinValue; }
    // Above MaxValue raises EInvalidOperation (except while loading).
    void SetMinValue(int Value);
    int MaxValue() const { return FMaxValue; }
    // Below MinValue raises EInvalidOperation (except while loading).
    void SetMaxValue(int Value);
    int Progress() const { return FProgress; }
    // Clamped to the range; repaints only when the whole percentage changes.
    void SetProgress(int Value);
    TColor StartColor() const { return FStartColor; }
    void SetStartColor(TColor Value);
    TColor RelayColor() const { return FRelayColor; }
    void SetRelayColor(TColor Value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor Value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value) { FTextColor = Value; }
    QString Text() const { return FText; }
    void SetText(const QString& Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);
    TGaugeAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TGaugeAlignment Value);
    TGaugeLayout Layout() const { return FLayout; }
    void SetLayout(TGaugeLayout Value);
    TGaugeBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TGaugeBorderStyle Value);
    // Background around the pie and the needle.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // While loading, the range writers do not check the order of minimum and maximum.
    void SetLoading(bool Value) { FLoading = Value; }

    // Trunc((Progress - MinValue) * 100 / (MaxValue - MinValue)), 0 for an empty range; computed
    // in 64 bits.
    int Percentage() const;
    // The gauge as it is painted (width x height of the control).
    QImage MakeImage() const;
    void PaintTo(QPainter& Canvas, int X, int Y) const;
    // Counts the repaints asked for (for callers that must not flicker).
    int RepaintCount() const { return FRepaintCount; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void Changed();

    TGaugeKind FKind = gkHorizontalBar;
    int FMinValue = 0;
    int FMaxValue = 100;
    int FProgress = 0;
    TColor FStartColor = 0x0015B915;
    TColor FRelayColor = 0x0015B915;
    TColor FEndColor = 0x00C0FEC5;
    TColor FBackColor = clWhite;
    TColor FTextColor = clWhite;
    QString FText;
    bool FShowText = true;
    TGaugeAlignment FAlignment = gaCenter;
    TGaugeLayout FLayout = glCenter;
    TGaugeBorderStyle FBorderStyle = gbsNone;
    TColor FColor = clBtnFace;
    bool FLoading = false;
    int FRepaintCount = 0;
};
