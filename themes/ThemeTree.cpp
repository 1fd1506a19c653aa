/*
 * Carries the appearance a theme may set between a TThemeTree and its Qt view. Callers change
 * FAppearance inside an update, and the EndUpdate that brings FUpdateCount to zero pushes it out
 * through ApplyToView; TakeFromView reads the other way. Both do nothing once the QPointer gives
 * null, also after the view was destroyed.
 */
#include "themes/ThemeTree.h"

#include <QHeaderView>
#include <QPalette>
#include <QPixmap>

TThemeTree::TThemeTree(TVirtualStringTree* View, TImageList* Images) : FView(View), FImages(Images) {}

void TThemeTree::EndUpdate()
{
    // An end without a matching begin is ignored, so the count cannot go negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        ApplyToView();
}

void TThemeTree::ApplyToView()
{
    TVirtualStringTree* V = FView.data();
    if (V == nullptr)
        return;
    const TVirtualTreeAppearance& A = FAppearance;
    auto Has = [&](TVTPaintOption O) { return (A.PaintOptions & PaintOptionBit(O)) != 0; };
    V->setIndentation(qMax(0, A.Indent));
    // Qt has one switch for these two options, so it needs both; TakeFromView sets or clears both
    // from it.
    V->setRootIsDecorated(Has(toShowRoot) && Has(toShowButtons));
    V->setMouseTracking(Has(toHotTrack));
    V->header()->setFixedHeight(qBound(0, A.HeaderHeight, 1000));
    QPalette P = V->palette();
    if (A.Color != clNone)
        P.setColor(QPalette::Base, ColorToQColor(A.Color));
    P.setColor(QPalette::Highlight, ColorToQColor(A.Colors[vcFocusedSelectionColor]));
    V->setPalette(P);
    if (TImageList* L = FImages.data()) {
        std::vector<QPixmap> Pixmaps;
        for (int I = 0; I < L->Count(); ++I)
            Pixmaps.push_back(QPixmap::fromImage(L->Image(I)));
        V->Model()->SetImages(std::move(Pixmaps));
    }
}

void TThemeTree::TakeFromView()
{
    TVirtualStringTree* V = FView.data();
    if (V == nullptr)
        return;
    TVirtualTreeAppearance& A = FAppearance;
    auto Set = [&A](TVTPaintOption O, bool On) {
        A.PaintOptions = On ? A.PaintOptions | PaintOptionBit(O) : A.PaintOptions & ~PaintOptionBit(O);
    };
    A.Indent = V->indentation();
    Set(toShowRoot, V->rootIsDecorated());
    Set(toShowButtons, V->rootIsDecorated());
    Set(toHotTrack, V->hasMouseTracking());
    A.HeaderHeight = V->header()->sizeHint().height();
    // With clNone, ApplyToView leaves the view's base colour alone until one is set.
    A.Color = clNone;
    A.Colors[vcFocusedSelectionColor] = QRgbToColor(V->palette().color(QPalette::Highlight).rgb());
}
