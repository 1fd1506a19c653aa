#include "controls/FlatTabs.h"

#include "RUV/RuvImages.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtDebug>

#include <algorithm>
#include <utility>

// The resource file lives in a static library: its initializer must be referenced explicitly.
static void InitFlatTabsResources()
{
    static const bool Done = [] {
        Q_INIT_RESOURCE(FlatTabs);
        return true;
    }();
    (void)Done;
}

const QString SFlatTabsIndexNotFound = QStringLiteral("指定されたインデックスが見つかりません: %d");
const QString SFlatTabsSkinTooSmall = QStringLiteral("ActiveTabSkin must be more than 8x8 pixels.");

std::function<void(const std::exception& E)> FlatTabsExceptionHandler;

void FlatTabsHandleException(const std::exception& E)
{
    if (FlatTabsExceptionHandler) {
        FlatTabsExceptionHandler(E);
        return;
    }
    if (auto* Ex = dynamic_cast<const Exception*>(&E))
        qWarning().noquote() << Ex->ClassName() << Ex->Message();
    else
        qWarning().noquote() << E.what();
}

namespace {

QColor Qc(TColor Color)
{
    return ColorToQColor(Color);
}

// Trim of the class library: characters up to U+0020 go at both ends.
QString TrimControls(const QString& S)
{
    int B = 0, E = int(S.size());
    while (B < E && S[B].unicode() <= 0x20)
        ++B;
    while (E > B && S[E - 1].unicode() <= 0x20)
        --E;
    return S.mid(B, E - B);
}

// Draws Image onto the painter with every pixel of Key left out.
void DrawTransparent(QPainter& P, int X, int Y, const QImage& Image, QRgb Key)
{
    QImage A = Image.convertToFormat(QImage::Format_ARGB32);
    Key |= 0xFF000000u;
    for (int Row = 0; Row < A.height(); ++Row) {
        auto* Line = reinterpret_cast<QRgb*>(A.scanLine(Row));
        for (int Col = 0; Col < A.width(); ++Col)
            if ((Line[Col] | 0xFF000000u) == Key)
                Line[Col] = 0;
    }
    P.drawImage(X, Y, A);
}

// Row thickness the font gives: the character height in pixels plus 9.
int FontRowHeight(const QFont& Font)
{
    return std::abs(QFontInfo(Font).pixelSize()) + 9;
}

// Sets a flag for the lifetime of the object, also when an exception leaves the scope.
struct FlagGuard {
    bool& Flag;
    explicit FlagGuard(bool& F) : Flag(F) { Flag = true; }
    ~FlagGuard() { Flag = false; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFlatTabControlColors

TFlatTabControlColors::TFlatTabControlColors(TCustomFlatTabControl* Owner)
    : FOwner(Owner),
      FColors{clBtnFace, 0x00EEF5F8, 0x00EEF5F8, clBtnShadow, clGrayText,
              0x00EEF5F8, clMenuText, clMenuText, clInfoBk}
{
}

TColor TFlatTabControlColors::GetColor(int Index) const
{
    if (Index < 0 || Index >= ColorCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FColors[Index];
}

void TFlatTabControlColors::SetColor(int Index, TColor Value)
{
    if (Index < 0 || Index >= ColorCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    if (FColors[Index] == Value)
        return;
    FColors[Index] = Value;
    if (FOwner)
        FOwner->update();
}

void TFlatTabControlColors::Assign(const TFlatTabControlColors& Source)
{
    FColors = Source.FColors;
    if (FOwner)
        FOwner->update();
}

void TFlatTabControlColors::Assign(const TObject* Source)
{
    if (auto* C = dynamic_cast<const TFlatTabControlColors*>(Source)) {
        Assign(*C);
        return;
    }
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a TFlatTabControlColors")
                            .arg(Source ? Source->ClassName() : QStringLiteral("nil")));
}

// ---------------------------------------------------------------------------------------------
// TTabWideStringList

void TTabWideStringList::SetStrings(int Index, const QString& S)
{
    FList.SetStrings(Index, S);
    FOwner->TabsPut();
}

int TTabWideStringList::AddObject(const QString& S, void* Obj)
{
    const int Index = Count();
    InsertObject(Index, S, Obj);
    return Index;
}

void TTabWideStringList::InsertObject(int Index, const QString& S, void* Obj)
{
    FList.InsertObject(Index, S, Obj);
    FOwner->TabsInserted(Index);
}

void TTabWideStringList::Delete(int Index)
{
    FList.Delete(Index);
    FOwner->TabsDeleted(Index);
}

void TTabWideStringList::Clear()
{
    FList.Clear();
    FOwner->TabsCleared();
}

void TTabWideStringList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    BeginUpdate();
    try {
        const QString S = Strings(CurIndex);
        void* Obj = Objects(CurIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, S, Obj);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TTabWideStringList::BeginUpdate()
{
    ++FUpdateDepth;
}

void TTabWideStringList::EndUpdate()
{
    if (FUpdateDepth == 0)
        return;
    if (--FUpdateDepth == 0)
        FOwner->TabsEndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TCustomFlatTabControl

TCustomFlatTabControl::TCustomFlatTabControl(QWidget* Parent)
    : QWidget(Parent),
      FTabs(std::make_unique<TTabWideStringList>(this)),
      FColors(std::make_unique<TFlatTabControlColors>(this))
{
    InitFlatTabsResources();
    FActiveTabSkin = DefaultActiveTabSkin();
    resize(289, 193);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
    FLayout.RowHeight = FontRowHeight(font());
}

TCustomFlatTabControl::~TCustomFlatTabControl()
{
    QObject::disconnect(FImagesChangeLink);
    QObject::disconnect(FImagesDestroyLink);
}

QImage TCustomFlatTabControl::DefaultActiveTabSkin()
{
    InitFlatTabsResources();
    QImage Skin(QStringLiteral(":/controls/tabskinxp"));
    return Skin.convertToFormat(QImage::Format_RGB888);
}

void TCustomFlatTabControl::SetTabs(const TWideStringList& Value)
{
    const TWideStringList Copy = Value;
    FTabs->Clear();
    for (int I = 0; I < Copy.Count(); ++I)
        FTabs->FList.AddObject(TrimControls(Copy.Strings(I)), Copy.Objects(I));
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetActiveIndex(int Value)
{
    if (Value == FActiveIndex)
        return;
    const int OldIndex = FActiveIndex;
    const int OldLine = GetActiveLine();
    try {
        // A tab that does not exist is refused before anything changes, in every mode, so
        // that no later paint or layout meets an index past the last tab.
        if (Value >= GetTabCount())
            throw Exception(QString(SFlatTabsIndexNotFound).replace(QLatin1String("%d"), QString::number(Value)));
        FActiveIndex = Value;
        FLayout.SortRows(FActiveIndex);
        if (GetActiveLine() != OldLine)
            DoActiveLineChanged();
        if (!MultiLine() && Value >= 0) {
            const TRect R = GetTabRect(Value);
            const int Visible = FLayout.ClientExtent(ClientRect()) - MarginRight();
            if (Value > OldIndex) {
                int End = FLayout.EndEdge(R);
                if (Value != GetTabCount() - 1)
                    End += 32;
                if (End - Visible > FOffset)
                    SetOffset(End - Visible);
            } else {
                int Start = FLayout.StartEdge(R);
                if (Value > 0)
                    Start -= 32;
                if (Start < FOffset)
                    SetOffset(Start);
            }
        }
        update();
        Change();
    } catch (...) {
        FActiveIndex = OldIndex;
        FLayout.SortRows(FActiveIndex);
        throw;
    }
}

void TCustomFlatTabControl::SetActiveTabSkin(const QImage& Value)
{
    QImage Skin;
    if (Value.isNull()) {
        Skin = DefaultActiveTabSkin();
    } else {
        if (Value.width() < 9 || Value.height() < 9)
            throw Exception(SFlatTabsSkinTooSmall);
        Skin = Value.convertToFormat(QImage::Format_RGB888);
    }
    FActiveTabSkin = Skin;
    if (FDrawStyle == dsWinXP)
        update();
}

void TCustomFlatTabControl::SetDrawStyle(TFlatTabDrawStyle Value)
{
    if (Value == FDrawStyle)
        return;
    FDrawStyle = Value;
    update();
}

void TCustomFlatTabControl::SetImages(TImageList* Value)
{
    if (Value == FImages.data())
        return;
    QObject::disconnect(FImagesChangeLink);
    QObject::disconnect(FImagesDestroyLink);
    FImages = Value;
    if (Value) {
        FImagesChangeLink = connect(Value, &TImageList::changed, this, [this] { ImagesChanged(); });
        FImagesDestroyLink = connect(Value, &QObject::destroyed, this, [this] { ImagesDestroyed(); });
    }
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::ImagesChanged()
{
    TabsChanged();
}

void TCustomFlatTabControl::ImagesDestroyed()
{
    FImages = nullptr;
    QObject::disconnect(FImagesChangeLink);
    QObject::disconnect(FImagesDestroyLink);
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetIndent(int Value)
{
    if (Value == FLayout.Indent)
        return;
    FLayout.Indent = Value;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetLineSwap(bool Value)
{
    if (Value == FLayout.LineSwap)
        return;
    FLayout.LineSwap = Value;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetMarginRight(int Value)
{
    if (Value == FLayout.MarginRight)
        return;
    FLayout.MarginRight = Value;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetMultiLine(bool Value)
{
    if (Value == FLayout.MultiLine)
        return;
    FLayout.MultiLine = Value;
    FOffset = 0;
    UpdateLayout();
    update();
    DoLineModeChanged();
}

void TCustomFlatTabControl::SetOffset(int Value)
{
    if (MultiLine() || GetTabCount() == 0)
        return;
    Value = FLayout.ClampOffset(Value, ClientRect());
    if (Value == FOffset)
        return;
    FOffset = Value;
    update();
}

void TCustomFlatTabControl::SetSpacingH(int Value)
{
    if (Value < 0 || Value == FLayout.SpacingH)
        return;
    FLayout.SpacingH = Value;
    UpdateLayout();
    ReAlign();
    update();
}

void TCustomFlatTabControl::SetTabHeight(int Value)
{
    if (Value < 0)
        Value = -1;
    if (Value == FTabHeight)
        return;
    FTabHeight = Value;
    const int NewRow = Value < 0 ? 0 : Value == 0 ? FontRowHeight(font()) : Value;
    if (NewRow == FLayout.RowHeight)
        return;
    FLayout.RowHeight = NewRow;
    UpdateLayout();
    ReAlign();
    update();
}

void TCustomFlatTabControl::SetTabPosition(TFlatTabPosition Value)
{
    if (Value == FLayout.TabPosition)
        return;
    if (Value == tpTop || Value == tpBottom) {
        const int DY = Value == tpTop ? RowHeight() : -RowHeight();
        for (QWidget* Child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!Child->isWindow())
                Child->move(Child->x(), Child->y() + DY);
    }
    FLayout.TabPosition = Value;
    UpdateLayout();
    update();
    ReAlign();
}

void TCustomFlatTabControl::SetTabWidth(int Value)
{
    if (Value < 0 || Value == FTabWidth)
        return;
    FTabWidth = Value;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetHint(const QString& Value)
{
    FHint = Value;
    setToolTip(Value);
}

std::optional<TRect> TCustomFlatTabControl::FindTabRect(int Index) const
{
    return FLayout.FindTabRect(Index, ClientRect());
}

TRect TCustomFlatTabControl::GetTabRect(int Index) const
{
    const std::optional<TRect> R = FindTabRect(Index);
    if (!R)
        throw Exception(QString(SFlatTabsIndexNotFound).replace(QLatin1String("%d"), QString::number(Index)));
    return *R;
}

int TCustomFlatTabControl::IndexOfTabAt(int X, int Y) const
{
    return FLayout.IndexOfTabAt(X, Y, FOffset, ClientRect());
}

void TCustomFlatTabControl::InvalidateTab(int Index)
{
    std::optional<TRect> R = FindTabRect(Index);
    if (!R)
        return;
    // Where the tab is on screen: scrolled along a single row, and an active tab stands out by
    // up to 3 pixels.
    if (!MultiLine()) {
        if (FLayout.IsHorizontal())
            R->Offset(-FOffset, 0);
        else
            R->Offset(0, -FOffset);
    }
    update(R->ToQRect().adjusted(-3, -3, 3, 3));
}

void TCustomFlatTabControl::SelectNextTab()
{
    if (GetTabCount() == 0)
        return;
    int V = FActiveIndex + 1;
    if (V >= GetTabCount())
        V = 0;
    SetActiveIndex(V);
}

void TCustomFlatTabControl::SelectPreviousTab()
{
    if (GetTabCount() == 0)
        return;
    int V = FActiveIndex - 1;
    if (V < 0)
        V = GetTabCount() - 1;
    SetActiveIndex(V);
}

int TCustomFlatTabControl::GetImageIndex(int Index)
{
    int Result = Index;
    if (OnGetImageIndex)
        OnGetImageIndex(this, Result);
    return Result;
}

QMenu* TCustomFlatTabControl::DoGetPopupMenu(int Index, const QPoint& APoint)
{
    QMenu* Result = nullptr;
    if (OnGetPopupMenu)
        OnGetPopupMenu(this, Index, APoint, Result);
    return Result;
}

void TCustomFlatTabControl::DoActiveLineChanged()
{
    if (OnActiveLineChanged)
        OnActiveLineChanged(this);
}

void TCustomFlatTabControl::DoLineCountChanged()
{
    if (OnLineCountChanged)
        OnLineCountChanged(this);
}

void TCustomFlatTabControl::DoLineModeChanged()
{
    if (OnLineModeChanged)
        OnLineModeChanged(this);
}

void TCustomFlatTabControl::TabsChanged()
{
    UpdateLayout();
    update();
}

bool TCustomFlatTabControl::CanChange()
{
    bool AllowChange = true;
    if (OnChanging)
        OnChanging(this, AllowChange);
    return AllowChange;
}

void TCustomFlatTabControl::Change()
{
    if (OnChange)
        OnChange(this);
}

int TCustomFlatTabControl::MeasureTab(int Index) const
{
    if (FTabWidth != 0)
        return FTabWidth;
    int Length = QFontMetrics(font()).horizontalAdvance(FTabs->Strings(Index)) + 24;
    if (FImages)
        Length += FImages->Width();
    return Length;
}

void TCustomFlatTabControl::UpdateLayout()
{
    if (FInLayout)
        return;
    FlagGuard Busy(FInLayout);
    FLayout.Clear();
    for (int I = 0; I < FTabs->Count(); ++I)
        FLayout.AddTabRect(MeasureTab(I));
    if (FActiveIndex >= GetTabCount())
        FActiveIndex = GetTabCount() - 1;
    const int Available = (FLayout.IsHorizontal() ? width() : height()) - MarginRight();
    const bool CountChanged = FLayout.LayoutRows(Available, FActiveIndex);
    RebuildAccelerators();
    if (CountChanged)
        DoLineCountChanged();
}

// --- caption list callbacks

void TCustomFlatTabControl::TabsPut()
{
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::TabsInserted(int Index)
{
    if (FActiveIndex >= Index)
        ++FActiveIndex;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::TabsDeleted(int Index)
{
    if (FActiveIndex > Index)
        --FActiveIndex;
    else if (Index == FActiveIndex && Index == FTabs->Count() && Index > 0)
        FActiveIndex = Index - 1;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::TabsCleared()
{
    UpdateLayout();
}

void TCustomFlatTabControl::TabsEndUpdate()
{
    UpdateLayout();
    update();
}

// --- self-resize

void TCustomFlatTabControl::PostStripResize(int Width, int Height)
{
    QMetaObject::invokeMethod(this, [this, Width, Height] { StripResize(Width, Height); },
                              Qt::QueuedConnection);
}

void TCustomFlatTabControl::StripResize(int Width, int Height)
{
    FlagGuard Busy(FInLayout);
    FStripSize = QSize(Width, Height);
    updateGeometry();
    resize(Width, Height);
}

QSize TCustomFlatTabControl::sizeHint() const
{
    return FStripSize.isValid() ? FStripSize : QWidget::sizeHint();
}

void TFlatTabControl::DoLineCountChanged()
{
    TCustomFlatTabControl::DoLineCountChanged();
    const int T = Layout().StripThickness();
    if (Layout().IsHorizontal())
        PostStripResize(width(), T);
    else
        PostStripResize(T, height());
}

// --- input

void TCustomFlatTabControl::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (!FInLayout) {
        UpdateLayout();
        update();
    }
    ReAlign();
}

void TCustomFlatTabControl::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    update();
}

void TCustomFlatTabControl::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange)
        update();
}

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
        FlatTabsHandleException(E);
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
        FlatTabsHandleException(E);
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
        FlatTabsHandleException(E);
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
            FlatTabsHandleException(E);
        }
        return;
    }
}

// --- painting

struct TCustomFlatTabControl::Outline {
    std::array<QPoint, 6> P;
};

void TCustomFlatTabControl::paintEvent(QPaintEvent* Event)
{
    if (FTabs->UpdateDepth() > 0 || Event->rect().isEmpty())
        return;
    QPainter Canvas(this);
    const bool Horz = FLayout.IsHorizontal();
    const int T = FLayout.StripThickness();
    const int W = width(), H = height(), M = MarginRight();
    const QSize StripSize = Horz ? QSize(W - M, T) : QSize(T, H - M);

    if (M > 0) {
        QRect Margin;
        switch (TabPosition()) {
        case tpTop: Margin = QRect(W - M, 0, M, T); break;
        case tpBottom: Margin = QRect(W - M, H - T, M, T); break;
        case tpLeft: Margin = QRect(0, H - M, T, M); break;
        case tpRight: Margin = QRect(W - T, H - M, T, M); break;
        }
        Canvas.fillRect(Margin, Qc(FColors->ControlAreaColor()));
    }
    if (StripSize.width() <= 0 || StripSize.height() <= 0)
        return;

    QImage Strip(StripSize, QImage::Format_RGB32);
    Strip.fill(Qc(FColors->BackgroundColor()));
    {
        QPainter SP(&Strip);
        SP.setFont(font());
        std::optional<Outline> Line;
        if (FTabHeight >= 0) {
            for (int I = GetTabCount() - 1; I >= 0; --I)
                if (I != FActiveIndex)
                    PaintTab(SP, I, StripSize, Line);
            if (FActiveIndex >= 0 && FActiveIndex < GetTabCount())
                PaintTab(SP, FActiveIndex, StripSize, Line);
        }
        if (FActiveIndex >= 0 && FDrawStyle == dsOfficeXP && Line) {
            SP.setPen(QPen(Qc(FColors->BorderColor()), 0));
            SP.drawPolyline(Line->P.data(), int(Line->P.size()));
        }
    }
    QPoint At(0, 0);
    if (TabPosition() == tpRight)
        At = QPoint(W - StripSize.width(), 0);
    else if (TabPosition() == tpBottom)
        At = QPoint(0, H - StripSize.height());
    Canvas.drawImage(At, Strip);
}

void TCustomFlatTabControl::PaintTab(QPainter& Strip, int Index, const QSize& StripSize,
                                     std::optional<Outline>& Line)
{
    const std::optional<TRect> Found = FindTabRect(Index);
    if (!Found)
        return;
    const TRect R = *Found;
    const TFlatTabPosition Pos = TabPosition();
    const bool Horz = FLayout.IsHorizontal();
    const bool Single = !MultiLine();
    const bool Active = Index == FActiveIndex;
    const bool Skinned = Active && FDrawStyle == dsWinXP;

    // The outline of a flat active tab, in strip coordinates. It is prepared before the
    // visibility test, so a scrolled-out active tab still has its line along the page edge.
    if (Active && FDrawStyle == dsOfficeXP) {
        int L = R.Left, Tp = R.Top, Rt = R.Right, B = R.Bottom;
        if (Pos == tpRight) {
            L += StripSize.width() - width();
            Rt += StripSize.width() - width();
        } else if (Pos == tpBottom) {
            Tp += StripSize.height() - height();
            B += StripSize.height() - height();
        }
        const int E = (Horz ? width() : height()) - MarginRight();
        Outline O;
        switch (Pos) {
        case tpTop:
            O.P = {QPoint(0, B - 1), QPoint(L - 1, B - 1), QPoint(L - 1, Tp - 1), QPoint(Rt, Tp - 1),
                   QPoint(Rt, B - 1), QPoint(E, B - 1)};
            break;
        case tpBottom:
            O.P = {QPoint(0, Tp), QPoint(L - 1, Tp), QPoint(L - 1, B), QPoint(Rt, B), QPoint(Rt, Tp),
                   QPoint(E, Tp)};
            break;
        case tpLeft:
            O.P = {QPoint(Rt - 1, 0), QPoint(Rt - 1, Tp - 1), QPoint(L - 1, Tp - 1), QPoint(L - 1, B),
                   QPoint(Rt - 1, B), QPoint(Rt - 1, E)};
            break;
        case tpRight:
            O.P = {QPoint(L, 0), QPoint(L, Tp - 1), QPoint(Rt, Tp - 1), QPoint(Rt, B), QPoint(L, B),
                   QPoint(L, E)};
            break;
        }
        if (FOffset != 0)
            for (int K = 0; K < 5; ++K)
                O.P[K] -= Horz ? QPoint(FOffset, 0) : QPoint(0, FOffset);
        Line = O;
    }

    if (Single) {
        TRect V = R;
        if (Horz) {
            V.Offset(-FOffset, 0);
            if (V.Right < 0 || V.Left > width())
                return;
        } else {
            V.Offset(0, -FOffset);
            if (V.Bottom < 0 || V.Top > height())
                return;
        }
    }

    const int TW = Horz ? R.Width() : R.Height();
    const int TH = Horz ? R.Height() : R.Width();
    if (TW <= 0 || TH <= 0)
        return;
    // Every tab is drawn leaving out the skin's corner colour, so that the skin's corners show
    // the strip behind them. A tab colour equal to that colour (magenta with the default skin)
    // therefore turns that tab see-through; themes avoid it.
    const QRgb Key = FActiveTabSkin.pixel(0, 0);
    TRect TabRect(0, 0, TW, TH);
    QImage Tab;
    QColor FontColor;
    if (Active) {
        FontColor = Qc(FColors->ActiveFontColor());
        if (Skinned) {
            Tab = QImage(TW, TH + 3, QImage::Format_RGB32);
            Tab.fill(Key);
            PaintSkin(Tab);
            if (Pos == tpBottom)
                Tab = RotateBitmap(180, Tab);
            else
                TabRect.Offset(0, 3);
        } else {
            Tab = QImage(TW, TH, QImage::Format_RGB32);
            Tab.fill(Qc(FColors->ActiveTabColor()));
        }
    } else {
        Tab = QImage(TW, TH, QImage::Format_RGB32);
        Tab.fill(Qc(FColors->InactiveTabColor()));
        const int X = Pos == tpLeft ? 0 : TW - 1;
        if (TH - 4 > 4) {
            QPainter TP(&Tab);
            TP.setPen(QPen(Qc(FColors->BorderColor()), 0));
            TP.drawLine(X, 4, X, TH - 5);
        }
        FontColor = Qc(FColors->InactiveFontColor());
    }

    {
        QPainter TP(&Tab);
        TP.setFont(font());
        TP.setPen(FontColor);
        TP.setBackgroundMode(Qt::TransparentMode);
        TP.setBrush(Qt::NoBrush);
        if (OnDrawTab) {
            OnDrawTab(this, &TP, Index, TabRect);
        } else {
            TRect C = TabRect;
            C.Top += 2;
            C.Left += 4;
            if (FImages) {
                const int ImageIndex = GetImageIndex(Index);
                if (ImageIndex >= 0 && ImageIndex < FImages->Count())
                    FImages->Draw(TP, C.Left, C.Top + (C.Height() - FImages->Height()) / 2, ImageIndex, true);
                C.Left += FImages->Width() + 4;
            }
            C.Right -= 4;
            if (C.Width() > 0) {
                const QString Text = QFontMetrics(font()).elidedText(FTabs->Strings(Index), Qt::ElideRight,
                                                                     C.Width(), Qt::TextShowMnemonic);
                TP.drawText(C.ToQRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                            Text);
            }
        }
    }

    if (Pos == tpLeft)
        Tab = RotateBitmap(90, Tab);
    else if (Pos == tpRight)
        Tab = RotateBitmap(270, Tab);

    TRect P = R;
    if (Pos == tpRight)
        P.Offset(StripSize.width() - width(), 0);
    else if (Pos == tpBottom)
        P.Offset(0, StripSize.height() - height());
    if (Skinned) {
        if (Pos == tpTop)
            P.Top -= 3;
        else if (Pos == tpLeft)
            P.Left -= 3;
    }
    if (Single) {
        if (Horz)
            P.Left -= FOffset;
        else
            P.Top -= FOffset;
    }
    DrawTransparent(Strip, P.Left, P.Top, Tab, Key);
}

void TCustomFlatTabControl::PaintSkin(QImage& Tab) const
{
    const QImage& Skin = FActiveTabSkin;
    const int SW = Skin.width(), SH = Skin.height();
    const int MW = SW - 8;
    const int W = Tab.width(), H = Tab.height();
    QPainter P(&Tab);
    auto Band = [&](int Y, int SrcY, int SrcH) {
        P.drawImage(QPoint(0, Y), Skin, QRect(0, SrcY, 4, SrcH));
        for (int X = 4; X < W - 4; X += MW)
            P.drawImage(QPoint(X, Y), Skin, QRect(4, SrcY, MW, SrcH));
        P.drawImage(QPoint(W - 4, Y), Skin, QRect(SW - 4, SrcY, 4, SrcH));
    };
    Band(0, 0, SH);
    for (int K = 6; K <= H; K += SH - 6)
        Band(K, 6, SH - 6);
}

// ---------------------------------------------------------------------------------------------
// TFlatTabSheet

TFlatTabSheet::TFlatTabSheet(QWidget* Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::ClickFocus);
    hide();
    if (auto* Host = qobject_cast<TFlatPageControl*>(Parent))
        SetHostControl(Host);
}

TFlatTabSheet::~TFlatTabSheet()
{
    if (FHostControl) {
        if (FHostControl->FUndockingSheet == this)
            FHostControl->FUndockingSheet = nullptr;
        FHostControl->DetachPage(this);
    }
}

void TFlatTabSheet::SetHostControl(TFlatPageControl* Value)
{
    if (Value == FHostControl)
        return;
    if (FHostControl)
        FHostControl->DetachPage(this);
    if (parentWidget() != Value) {
        setParent(Value);
        hide();
    }
    if (Value)
        Value->AttachPage(this);
}

void TFlatTabSheet::SetCaption(const QString& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    if (FHostControl)
        FHostControl->RefreshPageTab(this);
}

void TFlatTabSheet::SetHint(const QString& Value)
{
    FHint = Value;
    setToolTip(Value);
}

void TFlatTabSheet::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    if (FHostControl)
        FHostControl->RefreshPageTab(this);
}

void TFlatTabSheet::SetTabVisible(bool Value)
{
    if (Value == FTabVisible)
        return;
    FTabVisible = Value;
    UpdateTabShowing();
}

void TFlatTabSheet::UpdateTabShowing()
{
    SetTabShown(FHostControl && FTabVisible);
}

void TFlatTabSheet::SetTabShown(bool Value)
{
    if (Value == FTabShown)
        return;
    if (Value) {
        FTabShown = true;
        FHostControl->AddPageTab(this);
    } else {
        const int Index = VisibleTabIndex();
        FTabShown = false;
        FHostControl->RemovePageTab(this, Index);
    }
}

int TFlatTabSheet::PageIndex() const
{
    if (!FHostControl)
        return -1;
    const auto& Pages = FHostControl->FPages;
    const auto It = std::find(Pages.begin(), Pages.end(), this);
    return It == Pages.end() ? -1 : int(It - Pages.begin());
}

void TFlatTabSheet::SetPageIndex(int Value)
{
    if (!FHostControl)
        return;
    auto& Pages = FHostControl->FPages;
    const int Last = int(Pages.size()) - 1;
    if (Value > Last)
        Value = 0;
    else if (Value < 0)
        Value = Last;
    const int Old = PageIndex();
    if (Old < 0 || Old == Value)
        return;
    const int OldTab = VisibleTabIndex();
    Pages.erase(Pages.begin() + Old);
    Pages.insert(Pages.begin() + Value, this);
    if (FTabShown)
        FHostControl->MovePageTab(OldTab, VisibleTabIndex());
}

int TFlatTabSheet::VisibleTabIndex() const
{
    if (!FTabShown || !FHostControl)
        return -1;
    int Result = 0;
    for (TFlatTabSheet* S : FHostControl->FPages) {
        if (S == this)
            return Result;
        if (S->FTabShown)
            ++Result;
    }
    return -1;
}

void TFlatTabSheet::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    try {
        if (OnShow)
            OnShow(this);
    } catch (const std::exception& E) {
        FlatTabsHandleException(E);
    }
}

void TFlatTabSheet::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    try {
        if (OnHide)
            OnHide(this);
    } catch (const std::exception& E) {
        FlatTabsHandleException(E);
    }
}

// ---------------------------------------------------------------------------------------------
// TFlatPageControl

TFlatPageControl::TFlatPageControl(QWidget* Parent) : TCustomFlatTabControl(Parent)
{
    // The page control paints its background; only the sheets take child controls.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);

    FNextShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    FNextShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(FNextShortcut, &QShortcut::activated, this, [this] { KeyboardPaging(this, true); });
    connect(FNextShortcut, &QShortcut::activatedAmbiguously, this, [] { KeyboardPaging(nullptr, true); });
    // Qt reports Shift+Tab as Backtab.
    FPrevShortcut = new QShortcut(this);
    FPrevShortcut->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    FPrevShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(FPrevShortcut, &QShortcut::activated, this, [this] { KeyboardPaging(this, false); });
    connect(FPrevShortcut, &QShortcut::activatedAmbiguously, this, [] { KeyboardPaging(nullptr, false); });
}

void TFlatPageControl::KeyboardPaging(TFlatPageControl* Target, bool GoForward)
{
    // Page controls inside the sheets of another make Ctrl+Tab ambiguous: the outermost page
    // control that holds the focus pages, as the key reaches it first on its way down.
    if (!Target) {
        for (QWidget* W = QApplication::focusWidget(); W; W = W->parentWidget())
            if (auto* PC = qobject_cast<TFlatPageControl*>(W))
                Target = PC;
        if (!Target)
            return;
    }
    try {
        Target->SelectNextPage(GoForward);
    } catch (const std::exception& E) {
        FlatTabsHandleException(E);
    }
}

TFlatPageControl::~TFlatPageControl()
{
    // The sheets are destroyed after the control; they must not call back into it.
    for (TFlatTabSheet* S : FPages) {
        S->FHostControl = nullptr;
        S->FTabShown = false;
    }
    FPages.clear();
    FActivePage = nullptr;
}

TFlatTabSheet* TFlatPageControl::GetPage(int Index) const
{
    if (Index < 0 || Index >= GetPageCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FPages[Index];
}

int TFlatPageControl::GetActivePageIndex() const
{
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TFlatPageControl::SetActivePageIndex(int Index)
{
    SetActivePage(Index >= 0 && Index < GetPageCount() ? FPages[Index] : nullptr);
}

void TFlatPageControl::SetActivePage(TFlatTabSheet* Page)
{
    if (Page && Page->FHostControl != this)
        return;
    SwitchActivePage(Page);
    if (!Page)
        SetActiveIndex(-1);
    else if (FActivePage == Page)
        SetActiveIndex(Page->VisibleTabIndex());
}

void TFlatPageControl::UpdateActivePage()
{
    TFlatTabSheet* Page = nullptr;
    if (ActiveIndex() >= 0 && ActiveIndex() < Tabs()->Count())
        Page = static_cast<TFlatTabSheet*>(Tabs()->Objects(ActiveIndex()));
    SetActivePage(Page);
}

void TFlatPageControl::Change()
{
    // A write-back of the index made while the sheet is being switched (the old tab restored
    // when the focus cannot leave its sheet) neither switches again nor reports a second change.
    if (FChangeDepth > 0)
        return;
    ++FChangeDepth;
    try {
        UpdateActivePage();
    } catch (...) {
        --FChangeDepth;
        throw;
    }
    --FChangeDepth;
    TCustomFlatTabControl::Change();
}

void TFlatPageControl::SelectNextPage(bool GoForward)
{
    TFlatTabSheet* Page = FindNeighbourPage(FActivePage, GoForward, true);
    if (Page && Page != FActivePage && CanChange())
        SetActiveIndex(Page->VisibleTabIndex());
}

TFlatTabSheet* TFlatPageControl::FindNeighbourPage(TFlatTabSheet* Current, bool GoForward,
                                                   bool CheckTabVisible) const
{
    const int N = GetPageCount();
    if (N == 0)
        return nullptr;
    const auto It = std::find(FPages.begin(), FPages.end(), Current);
    const int Start = It != FPages.end() ? int(It - FPages.begin()) : GoForward ? N - 1 : 0;
    int I = Start;
    do {
        I = GoForward ? (I + 1) % N : (I + N - 1) % N;
        if (!CheckTabVisible || FPages[I]->TabVisible())
            return FPages[I];
    } while (I != Start);
    return nullptr;
}

int TFlatPageControl::GetImageIndex(int Index)
{
    if (OnGetImageIndex)
        return TCustomFlatTabControl::GetImageIndex(Index);
    int K = 0;
    for (TFlatTabSheet* S : FPages) {
        if (!S->TabVisible())
            continue;
        if (K == Index)
            return S->ImageIndex();
        ++K;
    }
    return -1;
}

bool TFlatPageControl::CanShowTab(int Index)
{
    return Index >= 0 && Index < GetPageCount() && FPages[Index]->isEnabled();
}

void TFlatPageControl::DoLineCountChanged()
{
    TCustomFlatTabControl::DoLineCountChanged();
    ReAlign();
}

TRect TFlatPageControl::GetPageArea() const
{
    const TRect C = ClientRect();
    const int W = FBorderWidth;
    const int T = LineCount() * (RowHeight() + SpacingH());
    switch (TabPosition()) {
    case tpLeft: return TRect(C.Left + T + W, C.Top + W + 1, C.Right - W - 1, C.Bottom - W - 1);
    case tpTop: return TRect(C.Left + W + 1, C.Top + T + W, C.Right - W - 1, C.Bottom - W - 1);
    case tpRight: return TRect(C.Left + W + 1, C.Top + W + 1, C.Right - T - W, C.Bottom - W);
    case tpBottom: return TRect(C.Left + W + 1, C.Top + W + 1, C.Right - W - 1, C.Bottom - T - W);
    }
    return C;
}

void TFlatPageControl::ReAlign()
{
    const TRect A = GetPageArea();
    const QRect G(A.Left, A.Top, std::max(A.Width(), 0), std::max(A.Height(), 0));
    for (TFlatTabSheet* S : FPages)
        S->setGeometry(G);
}

void TFlatPageControl::SetBorderWidth(int Value)
{
    if (Value == FBorderWidth)
        return;
    FBorderWidth = Value;
    ReAlign();
}

void TFlatPageControl::ShowControl(QWidget* Control)
{
    auto* Sheet = qobject_cast<TFlatTabSheet*>(Control);
    if (Sheet && Sheet->FHostControl == this)
        SetActivePage(Sheet);
}

TFlatTabSheet* TFlatPageControl::DockForm(QWidget* Form)
{
    if (!Form)
        return nullptr;
    const bool Visible = !Form->isHidden();
    auto* Sheet = new TFlatTabSheet(this);
    FDockingSheet = Sheet;
    Sheet->SetCaption(Form->windowTitle());
    auto* Box = new QVBoxLayout(Sheet);
    Box->setContentsMargins(0, 0, 0, 0);
    Form->setParent(Sheet);
    Box->addWidget(Form);
    FDockingSheet = nullptr;
    Sheet->SetTabVisible(Visible);
    if (Visible) {
        Form->show();
        SetActivePage(Sheet);
    }
    return Sheet;
}

void TFlatPageControl::AttachPage(TFlatTabSheet* Page)
{
    FPages.push_back(Page);
    Page->FHostControl = this;
    ReAlign();
    Page->UpdateTabShowing();
}

void TFlatPageControl::DetachPage(TFlatTabSheet* Page)
{
    Page->SetTabShown(false);
    Page->FHostControl = nullptr;
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    // A sheet without a tab can still be the shown one; it must not stay behind as a
    // dangling active page.
    if (FActivePage == Page) {
        FActivePage = nullptr;
        Page->hide();
    }
}

void TFlatPageControl::AddPageTab(TFlatTabSheet* Page)
{
    Tabs()->InsertObject(Page->VisibleTabIndex(), Page->Caption(), Page);
    UpdateActivePage();
}

void TFlatPageControl::RemovePageTab(TFlatTabSheet* Page, int Index)
{
    Tabs()->Delete(Index);
    if (Page == FActivePage)
        SetActiveIndex(std::min(Index, Tabs()->Count() - 1));
    UpdateActivePage();
}

void TFlatPageControl::MovePageTab(int From, int To)
{
    Tabs()->Move(From, To);
    // Moving the entry is a delete and an insert, which keeps the active number, not the
    // active tab: point the strip at the active sheet's tab again.
    if (FActivePage && FActivePage->TabShown() && FActivePage->VisibleTabIndex() != ActiveIndex()) {
        SetActiveIndexDirect(FActivePage->VisibleTabIndex());
    }
}

void TFlatPageControl::RefreshPageTab(TFlatTabSheet* Page)
{
    if (Page->TabShown())
        Tabs()->SetStrings(Page->VisibleTabIndex(), Page->Caption());
}

bool TFlatPageControl::MoveFocusTo(QWidget* W)
{
    if (!W->isEnabled() || W->focusPolicy() == Qt::NoFocus)
        return false;
    W->setFocus(Qt::OtherFocusReason);
    return window()->focusWidget() == W;
}

void TFlatPageControl::SwitchActivePage(TFlatTabSheet* Page)
{
    if (Page == FActivePage)
        return;
    TFlatTabSheet* Old = FActivePage;
    QWidget* Form = window();
    if (Old) {
        QWidget* Focus = Form->focusWidget();
        if (Focus && (Focus == Old || Old->isAncestorOf(Focus))) {
            if (!MoveFocusTo(Old)) {
                // The focus cannot leave the old sheet: the strip returns to its tab.
                SetActiveIndex(Old->VisibleTabIndex());
                return;
            }
        }
    }
    const bool OldHadFocus = Old && Form->focusWidget() == Old;
    if (Page) {
        Page->raise();
        Page->show();
        if (OldHadFocus && !MoveFocusTo(Page))
            MoveFocusTo(this);
    }
    if (Old)
        Old->hide();
    FActivePage = Page;
    if (Page && Form->focusWidget() == Page) {
        for (QWidget* W = Page->nextInFocusChain(); W && W != Page; W = W->nextInFocusChain()) {
            if (!Page->isAncestorOf(W))
                continue;
            if ((W->focusPolicy() & Qt::TabFocus) && W->isEnabled() && W->isVisibleTo(Page)) {
                W->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}
