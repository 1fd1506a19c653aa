/*
 * Paints a template of windowless elements at whatever place the caller gives, so one set of
 * drawers can serve many rows. Panels own the drawers and nested panels; a manager holds plain
 * pointers to the drawers, collected when its panel is set. PaintControl works out a drawer's
 * origin, and PaintTo shifts its bounds and hands them to the drawer's own DrawTo. Panels and
 * managers point at each other, so each side tells the other before it goes.
 */
#include "controls/VirtualDrawers.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

TVDControl::~TVDControl() = default;

void TVDControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    Left = ALeft;
    Top = ATop;
    Width = AWidth;
    Height = AHeight;
}

// Adds up the positions of the panels between the drawer and Control, leaving out Control's own
// position. A drawer in a panel at (5, 3), itself in a panel at (10, 0) of the template, gets the
// origin (15, 3).
void TVDControl::SetOrigin(const TVDPanel* Control)
{
    OriginX = 0;
    OriginY = 0;
    for (const TVDPanel* P = FParent; P && P != Control; P = P->Parent()) {
        OriginX += P->Left;
        OriginY += P->Top;
    }
}

// Uses the origin left by the last SetOrigin call. Bounds at (4, 2), Offset (100, 40) and origin
// (15, 3) paint at (119, 45).
void TVDControl::PaintTo(QPainter* Canvas, const QPoint& Offset)
{
    if (!Visible)
        return;
    DrawTo(Canvas, BoundsRect().translated(Offset.x() + OriginX, Offset.y() + OriginY));
}

// ---------------------------------------------------------------------------------------------

TVDPanel::~TVDPanel()
{
    // Runs before the members are destroyed, so the managers drop their pointers while the drawers
    // still exist.
    const auto Managers = FManagers;
    for (TVDControlManager* M : Managers)
        M->PanelGone();
}

TVDPanel* TVDPanel::AddPanel(std::unique_ptr<TVDPanel> Panel)
{
    TVDPanel* P = Panel.get();
    P->FParent = this;
    FItems.push_back({nullptr, std::move(Panel)});
    return P;
}

void TVDPanel::Remove(TVDControl* Control)
{
    for (auto It = FItems.begin(); It != FItems.end(); ++It) {
        if (It->Control.get() == Control) {
            // Managers of the panels further up list this drawer too, since CollectControls
            // descends into nested panels. They must forget it before erase destroys it.
            for (TVDPanel* P = this; P; P = P->FParent)
                for (TVDControlManager* M : P->FManagers)
                    M->ControlGone(Control);
            FItems.erase(It);
            return;
        }
    }
}

// Appends to List without clearing it; an item holds either a drawer or a panel.
void TVDPanel::CollectControls(std::vector<TVDControl*>& List) const
{
    for (const TItem& I : FItems) {
        if (I.Panel)
            I.Panel->CollectControls(List);
        else if (I.Control)
            List.push_back(I.Control.get());
    }
}

// ---------------------------------------------------------------------------------------------
// Labels

void TCustomVDLabel::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    FitBoundsToText();
}

void TCustomVDLabel::SetCaption(const QString& Value)
{
    FCaption = Value;
    FitBoundsToText();
}

void TCustomVDLabel::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    FitBoundsToText();
}

int TCustomVDLabel::TextFlags() const
{
    int Flags = Qt::TextExpandTabs | Qt::AlignTop;
    if (FWordWrap)
        Flags |= Qt::TextWordWrap;
    Flags |= FAlignment == taRightJustify ? Qt::AlignRight : FAlignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    // With ShowAccelChar an "&" marks the next letter; without it, it shows as it is.
    if (ShowAccelChar)
        Flags |= Qt::TextShowMnemonic;
    return Flags;
}

void TCustomVDLabel::FitBoundsToText()
{
    if (!FAutoSize)
        return;
    QFontMetrics FM(Font);
    int Flags = Qt::TextExpandTabs | (FWordWrap ? Qt::TextWordWrap : 0) | (ShowAccelChar ? Qt::TextShowMnemonic : 0);
    const QRect R = FM.boundingRect(QRect(0, 0, FWordWrap ? Width : 0x7FFF, 0x7FFF), Flags, FCaption);
    const int NewWidth = R.width();
    // With Left 10, Width 65 and a measured width of 40, X becomes 35 and the right edge stays at
    // 75. Other alignments keep Left.
    const int X = FAlignment == taRightJustify ? Left + Width - NewWidth : Left;
    SetBounds(X, Top, NewWidth, R.height());
}

void TCustomVDLabel::DrawCaptionText(QPainter* Canvas, const QRect& R, int Flags)
{
    Canvas->setFont(Font);
    if (Enabled) {
        Canvas->setPen(ColorToQColor(FontColor));
        Canvas->drawText(R, Flags, FCaption);
        return;
    }
    // The highlight copy, one pixel right and down, goes first so that the shadow text covers it
    // where they overlap.
    Canvas->setPen(ColorToQColor(clBtnHighlight));
    Canvas->drawText(R.translated(1, 1), Flags, FCaption);
    Canvas->setPen(ColorToQColor(clBtnShadow));
    Canvas->drawText(R, Flags, FCaption);
}

void TCustomVDLabel::DrawTo(QPainter* Canvas, const QRect& Rect)
{
    if (!Transparent)
        Canvas->fillRect(Rect, ColorToQColor(Color));
    const int Flags = TextFlags();
    QRect Target = Rect;
    if (FLayout != tlTop) {
        QFontMetrics FM(Font);
        const int Measured = FM.boundingRect(QRect(0, 0, Width, Height), Flags, FCaption).height();
        // TextFlags asks for top alignment, so this shift alone sets the vertical place: Height 17
        // and a text height of 13 give 4 for tlBottom and 2 for tlCenter.
        const int Dy = FLayout == tlBottom ? Height - Measured : (Height - Measured) / 2;
        Target.translate(0, Dy);
    }
    Canvas->save();
    DrawCaptionText(Canvas, Target, Flags);
    Canvas->restore();
}

// ---------------------------------------------------------------------------------------------

void TVDPaintBox::DrawTo(QPainter* Canvas, const QRect& Rect)
{
    if (!OnPaint)
        return;
    // Save and restore keep what OnPaint does to the painter's state from reaching the next
    // drawer.
    Canvas->save();
    Canvas->setFont(Font);
    Canvas->setBrush(ColorToQColor(Color));
    OnPaint(this, Canvas, Rect);
    Canvas->restore();
}

void TVDBevel::DrawTo(QPainter* Canvas, const QRect& Rect)
{
    QColor C1 = ColorToQColor(clBtnShadow), C2 = ColorToQColor(clBtnHighlight);
    if (Style == bsRaised)
        std::swap(C1, C2);
    const int X = Rect.left(), Y = Rect.top(), W = Width, H = Height;
    Canvas->save();
    // Lines end on their last point, as the system's line drawing leaves it out.
    auto Line = [&](const QColor& C, int X1, int Y1, int X2, int Y2) {
        Canvas->setPen(QPen(C, 1));
        if (X1 == X2 && Y1 == Y2)
            return;
        // Pulls the end back by one pixel: a line from 0 to 10 covers 0 to 9.
        const int DX = X2 > X1 ? -1 : X2 < X1 ? 1 : 0, DY = Y2 > Y1 ? -1 : Y2 < Y1 ? 1 : 0;
        Canvas->drawLine(X + X1, Y + Y1, X + X2 + DX, Y + Y2 + DY);
    };
    // Each stroke starts on the corner the one before left out, and the first starts where the
    // last ends, so the corners are covered: A gets bottom-left and top-left, B the other two.
    auto Box = [&](const QColor& A, const QColor& B, int L, int T, int R, int Btm) {
        Line(A, L, Btm, L, T);
        Line(A, L, T, R, T);
        Line(B, R, T, R, Btm);
        Line(B, R, Btm, L, Btm);
    };
    switch (Shape) {
    case bsBox:
        Box(C1, C2, 0, 0, W - 1, H - 1);
        break;
    case bsFrame:
        // The inner-coloured box lies one pixel right and down; the second is drawn over it and
        // wins where they cross.
        Box(C2, C2, 1, 1, W - 1, H - 1);
        Box(C1, C1, 0, 0, W - 2, H - 2);
        break;
    case bsTopLine:
        Line(C1, 0, 0, W, 0);
        Line(C2, 0, 1, W, 1);
        break;
    case bsBottomLine:
        Line(C1, 0, H - 2, W, H - 2);
        Line(C2, 0, H - 1, W, H - 1);
        break;
    case bsLeftLine:
        Line(C1, 0, 0, 0, H);
        Line(C2, 1, 0, 1, H);
        break;
    case bsRightLine:
        Line(C1, W - 2, 0, W - 2, H);
        Line(C2, W - 1, 0, W - 1, H);
        break;
    case bsSpacer:
        break;
    }
    Canvas->restore();
}

// ---------------------------------------------------------------------------------------------

TVDControlManager::~TVDControlManager()
{
    // Takes this manager off its panel's list, which would otherwise keep a pointer to it.
    SetParentControl(nullptr);
}

void TVDControlManager::SetParentControl(TVDPanel* Panel)
{
    if (Panel == FParentControl)
        return;
    if (FParentControl) {
        auto& M = FParentControl->FManagers;
        M.erase(std::remove(M.begin(), M.end(), this), M.end());
    }
    FControls.clear();
    FParentControl = Panel;
    if (Panel) {
        Panel->FManagers.push_back(this);
        Panel->CollectControls(FControls);
    }
}

void TVDControlManager::PaintControl(QPainter* Canvas, const QRect& ContentRect, TVDControl* Control)
{
    // Worked out at each paint, so a nested panel that has moved counts from the next paint on.
    Control->SetOrigin(FParentControl);
    Control->PaintTo(Canvas, ContentRect.topLeft());
}

void TVDControlManager::ControlGone(TVDControl* Control)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), Control), FControls.end());
}

// With FParentControl null, the manager's destructor or a later SetParentControl does not reach
// into the destroyed panel.
void TVDControlManager::PanelGone()
{
    FControls.clear();
    FParentControl = nullptr;
}
