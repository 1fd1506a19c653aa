// Input of the tab strip: mouse clicks, the tab menu, the wheel and the captions' accelerator
// keys. An exception raised by a handler the owner attached goes to the application's handler.
#include "controls/FlatTabs.h"

#include "platform/AppException.h"

#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QWheelEvent>

#include <algorithm>

void TCustomFlatTabControl::mousePressEvent(QMouseEvent* Event)
{
    QWidget::mousePressEvent(Event);
    const QPoint Pt = Event->position().toPoint();
    if (Event->button() != Qt::LeftButton || childAt(Pt))
        return;
    const int Index = IndexOfTabAt(Pt.x(), Pt.y());
    if (Index < 0 || Index == FActiveIndex)
        return;
    try {
        SetActiveIndex(Index);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

void TCustomFlatTabControl::mouseReleaseEvent(QMouseEvent* Event)
{
    // Qt hands a button a child control (a sheet, a panel in the margin) leaves unused on to
    // its parent; it is still the child's and no click on the strip.
    if (Event->button() != Qt::RightButton || childAt(Event->position().toPoint())) {
        QWidget::mouseReleaseEvent(Event);
        return;
    }
    Event->accept();
    try {
        ShowTabPopup(Event->position().toPoint());
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

void TCustomFlatTabControl::ShowTabPopup(const QPoint& Pt)
{
    const int Index = IndexOfTabAt(Pt.x(), Pt.y());
    QMenu* Menu = DoGetPopupMenu(Index, Pt);
    if (!Menu)
        return;
    Menu->setProperty("PopupComponent", QVariant::fromValue(static_cast<QObject*>(this)));
    Menu->popup(mapToGlobal(Pt));
}

void TCustomFlatTabControl::wheelEvent(QWheelEvent* Event)
{
    Event->accept();
    if (!FWheelTabChange)
        return;
    // Touchpads send small steps and purely horizontal scrolls: the steps are added up to whole
    // notches of 120, and a scroll without a vertical part changes nothing.
    const int DY = Event->angleDelta().y();
    if (DY == 0)
        return;
    if ((DY > 0) != (FWheelRemainder > 0))
        FWheelRemainder = 0;
    FWheelRemainder += DY;
    try {
        while (FWheelRemainder >= 120) {
            FWheelRemainder -= 120;
            SelectPreviousTab();
        }
        while (FWheelRemainder <= -120) {
            FWheelRemainder += 120;
            SelectNextTab();
        }
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

void TCustomFlatTabControl::RebuildAccelerators()
{
    // One shortcut per distinct mnemonic key among the captions; kept when the set is unchanged
    // so that a caption change made while a shortcut fires never deletes it under its feet.
    std::vector<QKeySequence> Keys;
    for (int I = 0; I < FTabs->Count(); ++I) {
        const QKeySequence K = QKeySequence::mnemonic(FTabs->Strings(I));
        if (!K.isEmpty() && std::find(Keys.begin(), Keys.end(), K) == Keys.end())
            Keys.push_back(K);
    }
    bool Same = Keys.size() == FAccelerators.size();
    for (size_t I = 0; Same && I < Keys.size(); ++I)
        Same = FAccelerators[I]->key() == Keys[I];
    if (Same)
        return;
    for (QShortcut* S : FAccelerators) {
        S->setEnabled(false);
        S->deleteLater();
    }
    FAccelerators.clear();
    for (const QKeySequence& K : Keys) {
        auto* S = new QShortcut(K, this);
        S->setContext(Qt::WindowShortcut);
        const int Key = K[0].toCombined();
        connect(S, &QShortcut::activated, this, [this, Key] { AcceleratorActivated(Key); });
        connect(S, &QShortcut::activatedAmbiguously, this, [this, Key] { AcceleratorActivated(Key); });
        FAccelerators.push_back(S);
    }
}

void TCustomFlatTabControl::AcceleratorActivated(int Key)
{
    for (int I = 0; I < FTabs->Count(); ++I) {
        const QKeySequence K = QKeySequence::mnemonic(FTabs->Strings(I));
        if (K.isEmpty() || K[0].toCombined() != Key)
            continue;
        try {
            if (I != FActiveIndex)
                SetActiveIndex(I);
            setFocus(Qt::ShortcutFocusReason);
        } catch (const std::exception& E) {
            ApplicationHandleException(E);
        }
        return;
    }
}
