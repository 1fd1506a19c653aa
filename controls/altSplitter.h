#pragma once
// Splitter with a collapse button in the middle of its bar: a click collapses the neighbouring
// widget to MinSize ("minimized"), a second click gives it back RestorePos pixels. The bar is the
// handle between the two widgets of the splitter; the neighbour is the widget before it for a
// left or top bar and the one after it for a right or bottom bar.

#include "platform/Graphics.h"

#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

enum TSplitterAlign { alTop, alBottom, alLeft, alRight };
enum TButtonWidthType { btwPixels = 0, btwPercentage = 1 };

class TaltSplitter;

// The bar: drags with the MinSize limit, paints and hit-tests the button.
class TaltSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    TaltSplitterHandle(Qt::Orientation Orientation, TaltSplitter* Parent);
    TaltSplitter* Splitter() const;
    bool Highlighted() const { return FHighlighted; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    friend class TaltSplitter;
    int Along(const QPoint& P) const;
    bool FHighlighted = false;
    bool FButtonDown = false;
    bool FDragging = false;
    QPoint FDownPos;
    int FDragOffset = 0;
    QList<int> FSizesAtPress;
};

class TaltSplitter : public QSplitter {
    Q_OBJECT
public:
    // Align names the side of the neighbour: alLeft and alRight split horizontally.
    explicit TaltSplitter(TSplitterAlign Align, QWidget* Parent = nullptr);

    TSplitterAlign Align() const { return FAlign; }
    bool Horizontal() const { return FAlign == alLeft || FAlign == alRight; }
    TaltSplitterHandle* Handle() const;
    // The neighbouring widget, or none while the splitter holds fewer than two.
    QWidget* FindControl() const;
    int ControlSize() const;

    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value);
    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor Value) { SetColour(FArrowColor, Value); }
    bool AutoHighlightColor() const { return FAutoHighlightColor; }
    void SetAutoHighlightColor(bool Value);
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor Value) { SetColour(FButtonColor, Value); }
    Qt::CursorShape ButtonCursor() const { return FButtonCursor; }
    void SetButtonCursor(Qt::CursorShape Value) { FButtonCursor = Value; }
    TColor ButtonHighlightColor() const { return FButtonHighlightColor; }
    void SetButtonHighlightColor(TColor Value) { SetColour(FButtonHighlightColor, Value); }
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    TButtonWidthType ButtonWidthType() const { return FButtonWidthType; }
    void SetButtonWidthType(TButtonWidthType Value);
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    bool Minimized() const { return FMinimized; }
    // Collapses or restores the neighbour; nothing without one. While loading only stores.
    void SetMinimized(bool Value);
    int RestorePos() const { return FRestorePos; }
    void SetRestorePos(int Value) { FRestorePos = Value; }
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool Value);
    TColor TextureColor1() const { return FTextureColor1; }
    void SetTextureColor1(TColor Value) { SetColour(FTextureColor1, Value); }
    TColor TextureColor2() const { return FTextureColor2; }
    void SetTextureColor2(TColor Value) { SetColour(FTextureColor2, Value); }
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = std::max(Value, 0); }
    void SetLoading(bool Value);

    std::function<void(QObject* Sender)> OnMinimize;
    std::function<void(QObject* Sender)> OnRestore;
    std::function<void(QObject* Sender)> OnClose;

    // The button in the bar's coordinates; empty without a button.
    QRect ButtonRect() const;
    // Whether (X, Y) of the bar is on the button; sets the bar's cursor.
    bool ButtonHitTest(int X, int Y);
    // Gives the neighbour NewSize pixels, limited to MinSize and the room there is.
    void SizeControl(int NewSize);
    // Each channel: A + MulDiv(180, F - A, 255), A the active caption colour, F the button face.
    static TColor AutoHighlight();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* Event) override;
    void childEvent(QChildEvent* Event) override;

private:
    friend class TaltSplitterHandle;
    void SetColour(TColor& Field, TColor Value);
    void Repaint();
    void DoMinimize();
    void DoRestore();
    void DragEnded();
    void KnowRestorePos();
    // The handle position (its first pixel) that gives the neighbour Size pixels, within the limits.
    int PositionFor(int Size) const;
    int LegalPosition(int Pos) const;

    TSplitterAlign FAlign;
    bool FAllowDrag = true;
    TColor FArrowColor = 0x00800000;
    bool FAutoHighlightColor = false;
    TColor FButtonColor = clBtnFace;
    Qt::CursorShape FButtonCursor = Qt::PointingHandCursor;
    TColor FButtonHighlightColor = 0x00FFCFCF;
    int FButtonWidth = 100;
    TButtonWidthType FButtonWidthType = btwPixels;
    bool FBeveled = false;
    bool FMinimized = false;
    int FRestorePos = -1;
    bool FShowButton = true;
    TColor FTextureColor1 = 0x00FFFFFF;
    TColor FTextureColor2 = 0x00800000;
    int FMinSize = 30;
    bool FLoading = false;
};
