// Painting of the status bar: panels with their frames, images and texts, owner-drawn panels
// and the size grip, all through one off-screen image.
#include "controls/RuvStatusBar.h"
#include "RUV/RuvImages.h"
#include "platform/AppException.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

// Paints the whole status bar into an image of the widget's size and copies that image to the
// screen in one step. paintEvent lays out the panels, then draws either the simple text or each
// panel that has an area, and puts the size grip on top last. DrawPanel works on its own copy of
// the panel's rectangle. DrawPanelFrame shrinks that copy by reference, so whatever is painted
// afterwards stays inside the frame.
void TRuvStatusBar::DrawPanelFrame(QPainter& Canvas, const TRuvStatusPanel& Panel, QRect& R) const
{
    const bool GripPanel = IsLast(Panel) && FSizeGrip;
    const TRuvPanelColors& C = Panel.Colors();
    switch (Panel.Bevel()) {
    case pbsNoBorder: return;
    case pbsSunkenBorder:
    case pbsRaisedBorder: {
        // Sunken and raised share one drawing: the shadow colour goes to the top and left for
        // sunken, and to the bottom and right for raised.
        const bool Sunken = Panel.Bevel() == pbsSunkenBorder;
        const QColor Top = ColorToQColor(Sunken ? C.BorderShadowColor() : C.BorderHighLightColor());
        const QColor Bottom = ColorToQColor(Sunken ? C.BorderHighLightColor() : C.BorderShadowColor());
        Canvas.setPen(Top);
        Canvas.drawLine(R.left(), R.bottom(), R.left(), R.top());
        Canvas.drawLine(R.left(), R.top(), R.right(), R.top());
        Canvas.setPen(Bottom);
        Canvas.drawLine(R.right(), R.top(), R.right(), R.bottom());
        Canvas.drawLine(R.right(), R.bottom(), R.left(), R.bottom());
        R.adjust(1, 1, -1, -1);
        // The content stays short of the grip in every window state.
        if (GripPanel)
            R.setRight(R.right() - (ScrollBarMetric() - 1));
        return;
    }
    case pbsFlatBorder:
        // Here the rectangle is cut before the frame is drawn, so the frame itself ends short of
        // the grip. The sunken and raised frames keep their full width and cut just the content.
        // With a metric of 17, 16 pixels go.
        if (GripPanel && NormalWindowState())
            R.setRight(R.right() - (ScrollBarMetric() - 1));
        Canvas.setPen(ColorToQColor(C.FlatBorderColor()));
        Canvas.setBrush(Qt::NoBrush);
        // drawRect outlines one pixel beyond the rectangle's size, so the width and height are
        // reduced by one to stay inside R.
        Canvas.drawRect(R.adjusted(0, 0, -1, -1));
        R.adjust(1, 1, -1, -1);
        return;
    }
}

void TRuvStatusBar::DrawPanel(QPainter& Canvas, TRuvStatusPanel& Panel, QRect R)
{
    DrawPanelFrame(Canvas, Panel, R);
    if (Panel.Style() == pdsOwnerDraw) {
        if (OnDrawPanel) {
            // The restore after the catch block undoes the handler's pen, font and clip changes
            // even when it throws a std::exception. No background is filled for owner-drawn
            // panels, so the bar's colour lies beneath.
            Canvas.save();
            try {
                OnDrawPanel(this, Canvas, &Panel, R);
            } catch (const std::exception& E) {
                ApplicationHandleException(E);
            }
            Canvas.restore();
        }
        return;
    }
    Canvas.fillRect(R, ColorToQColor(Panel.Colors().BackColor()));
    // Done after the fill: the background reaches the frame while the content keeps one pixel of
    // distance on both sides.
    R.adjust(1, 0, -1, 0);
    const int Align = Panel.Alignment() == taLeftJustify    ? Qt::AlignLeft
                      : Panel.Alignment() == taRightJustify ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
    const int Flags = Qt::TextSingleLine | Qt::AlignVCenter;
    Canvas.setPen(palette().color(QPalette::WindowText));
    if (Panel.ImageIndex() >= 0 && FImages) {
        Canvas.save();
        Canvas.setClipRect(R);
        // The image is taken as 16 pixels high: in a height of 20 it starts 2 pixels down.
        const int Y = R.top() + (R.height() - 16) / 2;
        QRect Text = R;
        switch (Panel.Alignment()) {
        case taLeftJustify:
            FImages->Draw(Canvas, R.left(), Y, Panel.ImageIndex());
            Text.setLeft(R.left() + 20);
            Canvas.drawText(Text, Flags | Qt::AlignLeft, Panel.Text());
            break;
        case taRightJustify:
            FImages->Draw(Canvas, R.left() + R.width() - 16, Y, Panel.ImageIndex());
            // setRight names the last pixel included. With left 0 and width 100 the image starts
            // at 84 and the text ends at 81, which leaves 2 free pixels.
            Text.setRight(R.left() + R.width() - 16 - 2 - 1);
            Canvas.drawText(Text, Flags | Qt::AlignRight, Panel.Text());
            break;
        case taCenter: {
            // Image, gap and text are centred as one block: a 40 pixel text in a width of 100
            // gives W = 60, the image at 20 and the text at 40. A block wider than the panel
            // starts left of it and is cut by the clip.
            const int W = Canvas.fontMetrics().size(Qt::TextSingleLine, Panel.Text()).width() + 20;
            const int X = R.left() + (R.width() - W) / 2;
            FImages->Draw(Canvas, X, Y, Panel.ImageIndex());
            Text.setLeft(X + 20);
            Canvas.drawText(Text, Flags | Qt::AlignLeft, Panel.Text());
            break;
        }
        }
        Canvas.restore();
    } else {
        Canvas.drawText(R, Flags | Align, Panel.Text());
    }
}

void TRuvStatusBar::DrawSizeGrip(QPainter& Canvas)
{
    const int M = ScrollBarMetric();
    const QRect G(width() - M, height() - M, M, M);
    QImage Grip(M, M, QImage::Format_RGB32);
    // The grip is drawn on a separate image over the button face colour, which is then exchanged
    // for the bar's own colour if the two differ.
    Grip.fill(ColorToQColor(clBtnFace));
    {
        QPainter P(&Grip);
        QStyleOptionSizeGrip Option;
        Option.initFrom(this);
        Option.rect = QRect(0, 0, M, M);
        Option.corner = Qt::BottomRightCorner;
        Option.palette.setColor(QPalette::Window, ColorToQColor(clBtnFace));
        Option.palette.setColor(QPalette::Button, ColorToQColor(clBtnFace));
        style()->drawControl(QStyle::CE_SizeGrip, &Option, &P, this);
    }
    if (ColorToRGB(FColor) != ColorToRGB(clBtnFace))
        DrawMaskedBitmap(Grip, clBtnFace, FColor);
    Canvas.save();
    // Leaves out the three leftmost columns and top rows of the grip, so a grip of 17 covers 14 by
    // 14 pixels.
    Canvas.setClipRect(G.adjusted(3, 3, 0, 0));
    Canvas.drawImage(G.topLeft(), Grip);
    Canvas.restore();
}

void TRuvStatusBar::paintEvent(QPaintEvent*)
{
    QImage Buffer(size(), QImage::Format_RGB32);
    Buffer.fill(ColorToQColor(FColor));
    LayoutPanels();
    {
        // The inner block ends this painter before Buffer is drawn to the screen.
        QPainter P(&Buffer);
        P.setFont(PanelFont());
        if (FSimplePanel) {
            P.setPen(palette().color(QPalette::WindowText));
            P.drawText(rect(), Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft, FSimpleText);
        } else {
            for (int I = 0; I < FPanels.Count(); ++I) {
                TRuvStatusPanel* Panel = FPanels.Items(I);
                if (!Panel->Rect().isEmpty())
                    DrawPanel(P, *Panel, Panel->Rect());
            }
        }
        if (FSizeGrip && NormalWindowState())
            DrawSizeGrip(P);
    }
    QPainter Screen(this);
    Screen.drawImage(0, 0, Buffer);
}
