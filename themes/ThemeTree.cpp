#include "themes/ThemeTree.h"

#include <QHeaderView>
#include <QPalette>
#include <QPixmap>

TThemeTree::TThemeTree(TVirtualStringTree* View, TImageList* Images) : FView(View), FImages(Images) {}

void TThemeTree::EndUpdate()
{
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
