#pragma once
// Flat tool button: its own colours per state, a strip of up to four glyphs, an optional caption,
// radio groups among the buttons of one parent, a hover highlight shared by all buttons (one at a
// time, checked every 100 ms) and auto-repeat while held.

#include "controls/FlatUtils.h"
#include "platform/Graphics.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QTimer;

enum TTransparentMode { tmAlways, tmNotFocused, tmNone };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };  // up, disabled, pressed, latched

class TFlatSpeedButton : public QWidget {
    Q_OBJECT
public:
    explicit TFlatSpeedButton(QWidget* Parent = nullptr);
    ~TFlatSpeedButton() override;

    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    // Without a colour of its own the button takes its parent's background.
    TColor Color() const;
    void SetColor(TColor Value);
    // Index 0 ColorFocused, 1 ColorDown, 2 ColorBorder, 3 ColorHighLight, 4 ColorShadow.
    TColor IndexedColor(int Index) const { return FColors[Index]; }
    void SetIndexedColor(int Index, TColor Value);
    TColor ColorFocused() const { return FColors[0]; }
    TColor ColorDown() const { return FColors[1]; }
    TColor ColorBorder() const { return FColors[2]; }
    TColor ColorHighLight() const { return FColors[3]; }
    TColor ColorShadow() const { return FColors[4]; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    const QImage& Glyph() const { return FGlyph; }
    // A glyph whose width is a multiple of its height sets NumGlyphs to the ratio (1 above 4).
    void SetGlyph(const QImage& Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    int RepeatInterval() const { return FRepeatInterval; }
    void SetRepeatInterval(int Value) { FRepeatInterval = Value; }
    // The button runs the action on a click; its icon becomes the glyph when there is none.
    void SetAction(QAction* Value);
    QAction* Action() const { return FAction.data(); }

    std::function<void(QObject* Sender)> OnClick;
    std::function<void(QObject* Sender)> OnDblClick;
    std::function<void(QObject* Sender)> OnMouseEnter;
    std::function<void(QObject* Sender)> OnMouseLeave;

    TButtonState State() const { return FState; }
    bool HotTracked() const { return FHotTracked; }
    bool HeldDown() const { return FHeldDown; }
    QPoint GlyphOrigin() const { return FGlyphOrigin; }
    QRect CaptionRect() const { return FCaptionRect; }
    // The button highlighted through the shared timer, or none.
    static TFlatSpeedButton* HoverButton();

    void Click();
    void MouseEntered();
    void MouseLeft();
    QSize sizeHint() const override { return QSize(25, 25); }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void UpdateGroup();
    void ButtonPressed(TFlatSpeedButton* Sender);
    void RepeatTick();
    void CheckHover();
    void StopHoverTimer();
    void UpdateHover();
    void TakeHover();
    bool IsInside(const QPoint& P) const;
    bool UnderCursor() const;
    void Fire(const std::function<void(QObject*)>& Event);

    TTransparentMode FTransparentMode = tmNone;
    bool FAllowAllUp = false;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    TColor FColors[5] = {0x00E1EAEB, 0x00C5D6D9, 0x008396A0, clWhite, clBlack};
    int FGroupIndex = 0;
    bool FDown = false;
    QString FCaption;
    QImage FGlyph;
    // The glyph has see-through pixels of its own (an icon of the theme) instead of a mask colour.
    bool FGlyphOwnAlpha = false;
    TButtonLayout FLayout = blGlyphTop;
    int FMargin = -1;
    int FNumGlyphs = 1;
    int FModalResult = 0;
    int FSpacing = 4;
    int FRepeatInterval = 0;
    QPointer<QAction> FAction;

    TButtonState FState = bsUp;
    bool FHotTracked = false;
    bool FHeldDown = false;
    QPoint FGlyphOrigin;
    QRect FCaptionRect;
    std::unique_ptr<QTimer> FRepeatTimer;
};
