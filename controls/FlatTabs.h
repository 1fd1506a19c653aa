#pragma once
// The browser's own tab strip and the page control built on it. The strip lays its tabs out in
// one or several rows along any edge, scrolls a single row, hit-tests, paints itself (a skinned
// or a flat outlined active tab; tabs on the side and bottom edges are painted horizontally and
// turned) and answers mouse, wheel and accelerator input. The page control shows one child
// sheet at a time in the area beside the strip and pages through them with Ctrl+Tab.
// An exception that one of the owner's handlers raises inside an event of the strip goes to
// ApplicationHandleException (platform/AppException.h).

#include "controls/TabStripLayout.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/Rect.h"
#include "platform/WideStrings.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QPainter;
class QShortcut;
class TCustomFlatTabControl;
class TFlatPageControl;
class TFlatTabSheet;

// Message number of the strip's self-resize request (kept for code that names it).
constexpr int WM_TABSTRIPRESIZE = 0x0400 + 8000;

// Texts of the strip's errors.
extern const QString SFlatTabsIndexNotFound;  // "指定されたインデックスが見つかりません: %d"
extern const QString SFlatTabsSkinTooSmall;   // "ActiveTabSkin must be more than 8x8 pixels."

// The nine colours of a strip, addressed by index.
class TFlatTabControlColors : public TObject {
public:
    WLX_CLASSNAME(TFlatTabControlColors)
    enum {
        ActiveTabIndex = 0,
        InactiveTabIndex = 1,
        BackgroundIndex = 2,
        BorderIndex = 3,
        InactiveFontIndex = 4,
        ControlAreaIndex = 5,
        ActiveFontIndex = 6,
        HotTabIndex = 7,
        LockedTabIndex = 8,
        ColorCount = 9
    };

    explicit TFlatTabControlColors(TCustomFlatTabControl* Owner);

    // Index outside 0..8 raises EListError.
    TColor GetColor(int Index) const;
    // Stores the colour and repaints the owner when it changed.
    void SetColor(int Index, TColor Value);
    // Copies all nine colours and repaints the owner.
    void Assign(const TFlatTabControlColors& Source);
    // Anything that is not a colour set is refused with EConvertError.
    void Assign(const TObject* Source);

    TColor ActiveTabColor() const { return FColors[ActiveTabIndex]; }
    TColor InactiveTabColor() const { return FColors[InactiveTabIndex]; }
    TColor BackgroundColor() const { return FColors[BackgroundIndex]; }
    TColor BorderColor() const { return FColors[BorderIndex]; }
    TColor InactiveFontColor() const { return FColors[InactiveFontIndex]; }
    TColor ControlAreaColor() const { return FColors[ControlAreaIndex]; }
    TColor ActiveFontColor() const { return FColors[ActiveFontIndex]; }
    TColor HotTabColor() const { return FColors[HotTabIndex]; }
    TColor LockedTabColor() const { return FColors[LockedTabIndex]; }
    void SetActiveTabColor(TColor V) { SetColor(ActiveTabIndex, V); }
    void SetInactiveTabColor(TColor V) { SetColor(InactiveTabIndex, V); }
    void SetBackgroundColor(TColor V) { SetColor(BackgroundIndex, V); }
    void SetBorderColor(TColor V) { SetColor(BorderIndex, V); }
    void SetInactiveFontColor(TColor V) { SetColor(InactiveFontIndex, V); }
    void SetControlAreaColor(TColor V) { SetColor(ControlAreaIndex, V); }
    void SetActiveFontColor(TColor V) { SetColor(ActiveFontIndex, V); }
    void SetHotTabColor(TColor V) { SetColor(HotTabIndex, V); }
    void SetLockedTabColor(TColor V) { SetColor(LockedTabIndex, V); }

private:
    TCustomFlatTabControl* FOwner;
    std::array<TColor, ColorCount> FColors;
};

// The caption list of a strip. Every change of a caption, insertion, deletion or clearing
// re-lays the strip out; objects, exchanges and sorting do not. While an update is open
// (UpdateDepth > 0) the strip paints nothing.
class TTabWideStringList : public TObject {
public:
    WLX_CLASSNAME(TTabWideStringList)
    explicit TTabWideStringList(TCustomFlatTabControl* Owner) : FOwner(Owner) {}

    int Count() const { return FList.Count(); }
    const QString& Strings(int Index) const { return FList.Strings(Index); }
    const QString& operator[](int Index) const { return FList.Strings(Index); }
    void* Objects(int Index) const { return FList.Objects(Index); }
    int IndexOf(const QString& S) const { return FList.IndexOf(S); }
    int IndexOfObject(const void* Obj) const { return FList.IndexOfObject(Obj); }
    const TWideStringList& List() const { return FList; }
    int UpdateDepth() const { return FUpdateDepth; }

    void SetStrings(int Index, const QString& S);
    void SetObjects(int Index, void* Obj) { FList.SetObjects(Index, Obj); }
    int Add(const QString& S) { return AddObject(S, nullptr); }
    int AddObject(const QString& S, void* Obj);
    void Insert(int Index, const QString& S) { InsertObject(Index, S, nullptr); }
    void InsertObject(int Index, const QString& S, void* Obj);
    void Delete(int Index);
    void Clear();
    // Delete followed by insert, inside one update.
    void Move(int CurIndex, int NewIndex);
    void Exchange(int Index1, int Index2) { FList.Exchange(Index1, Index2); }
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TCustomFlatTabControl;
    TCustomFlatTabControl* FOwner;
    TWideStringList FList;
    int FUpdateDepth = 0;
};

class TCustomFlatTabControl : public QWidget, public TObject {
    Q_OBJECT
public:
    WLX_CLASSNAME(TCustomFlatTabControl)
    using TNotifyEvent = std::function<void(TObject* Sender)>;
    using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
    using TTabGetImageIndexEvent = std::function<void(TObject* Sender, int& Index)>;
    using TTabGetPopupMenuEvent =
        std::function<void(TObject* Sender, int Index, const QPoint& APoint, QMenu*& Result)>;
    using TTabDrawEvent =
        std::function<void(TObject* Sender, QPainter* Canvas, int Index, const TRect& TabRect)>;

    explicit TCustomFlatTabControl(QWidget* Parent = nullptr);
    ~TCustomFlatTabControl() override;

    // --- properties
    TTabWideStringList* Tabs() const { return FTabs.get(); }
    // Replaces every caption (trimmed of spaces and control characters) and object.
    void SetTabs(const TWideStringList& Value);
    int ActiveIndex() const { return FActiveIndex; }
    void SetActiveIndex(int Value);
    const QImage& ActiveTabSkin() const { return FActiveTabSkin; }
    // A null image loads the default skin; a skin below 9 x 9 pixels is refused.
    void SetActiveTabSkin(const QImage& Value);
    TFlatTabControlColors* Colors() const { return FColors.get(); }
    void SetColors(const TFlatTabControlColors& Value) { FColors->Assign(Value); }
    TFlatTabDrawStyle DrawStyle() const { return FDrawStyle; }
    void SetDrawStyle(TFlatTabDrawStyle Value);
    TImageList* Images() const { return FImages.data(); }
    void SetImages(TImageList* Value);
    int Indent() const { return FLayout.Indent; }
    void SetIndent(int Value);
    int LineCount() const { return FLayout.LineCount(); }
    bool LineSwap() const { return FLayout.LineSwap; }
    void SetLineSwap(bool Value);
    int MarginRight() const { return FLayout.MarginRight; }
    void SetMarginRight(int Value);
    bool MultiLine() const { return FLayout.MultiLine; }
    void SetMultiLine(bool Value);
    int Offset() const { return FOffset; }
    void SetOffset(int Value);
    int SpacingH() const { return FLayout.SpacingH; }
    void SetSpacingH(int Value);
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);
    TFlatTabPosition TabPosition() const { return FLayout.TabPosition; }
    void SetTabPosition(TFlatTabPosition Value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    bool WheelTabChange() const { return FWheelTabChange; }
    void SetWheelTabChange(bool Value) { FWheelTabChange = Value; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value);
    int RowHeight() const { return FLayout.RowHeight; }

    // --- events
    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TNotifyEvent OnActiveLineChanged;
    TNotifyEvent OnLineCountChanged;
    TNotifyEvent OnLineModeChanged;
    TTabGetImageIndexEvent OnGetImageIndex;
    TTabGetPopupMenuEvent OnGetPopupMenu;
    TTabDrawEvent OnDrawTab;

    // --- operations
    int GetTabCount() const { return FLayout.GetTabCount(); }
    // Client rectangle of a tab; raises Exception "指定されたインデックスが見つかりません: %d"
    // when no row holds it.
    TRect GetTabRect(int Index) const;
    int IndexOfTabAt(int X, int Y) const;
    void InvalidateTab(int Index);
    void SelectNextTab();
    void SelectPreviousTab();
    void ScrollTabs(int Delta) { SetOffset(FOffset + Delta); }
    int GetActiveLine() const { return FLayout.GetActiveLine(FActiveIndex); }
    virtual int GetImageIndex(int Index);
    QMenu* DoGetPopupMenu(int Index, const QPoint& APoint);
    void UpdateLayout();
    const TabStripLayout& Layout() const { return FLayout; }
    // Client rectangle as a TRect.
    TRect ClientRect() const { return TRect(0, 0, width(), height()); }

    QSize sizeHint() const override;

    static QImage DefaultActiveTabSkin();

protected:
    virtual bool CanShowTab(int Index) { return true; }
    virtual void DoActiveLineChanged();
    virtual void DoLineCountChanged();
    virtual void DoLineModeChanged();
    virtual void TabsChanged();
    virtual bool CanChange();
    virtual void Change();
    // Fits the child controls to the area beside the strip again (the page control's sheets).
    virtual void ReAlign() {}

    // Sets the index without events or scrolling (bookkeeping of the page control).
    void SetActiveIndexDirect(int Value)
    {
        FActiveIndex = Value;
        update();
    }
    // The size request that shows every row, applied later from the event loop.
    void PostStripResize(int Width, int Height);

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

    bool FInLayout = false;  // LayoutBusy

private:
    friend class TTabWideStringList;
    friend class TFlatTabControlColors;

    // Callbacks of the caption list.
    void TabsPut();
    void TabsInserted(int Index);
    void TabsDeleted(int Index);
    void TabsCleared();
    void TabsEndUpdate();

    std::optional<TRect> FindTabRect(int Index) const;
    void ShowTabPopup(const QPoint& Pt);
    void StripResize(int Width, int Height);
    void RebuildAccelerators();
    void AcceleratorActivated(int Key);
    void ImagesChanged();
    void ImagesDestroyed();
    int MeasureTab(int Index) const;

    // Painting, in the order of its steps.
    struct Outline;
    struct TabFace;
    void PaintMargin(QPainter& Canvas) const;
    QPoint StripOrigin(const QSize& StripSize) const;
    QImage PaintStrip(const QSize& StripSize);
    void PaintTab(QPainter& Strip, int Index, const QSize& StripSize, std::optional<Outline>& Line);
    Outline FlatOutline(const TRect& R, const QSize& StripSize) const;
    // Whether a tab of a single row lies wholly outside the widget at the current scroll.
    bool ScrolledOut(const TRect& R) const;
    TabFace PaintTabFace(bool Active, int TW, int TH, QRgb Key) const;
    void PaintTabContent(QImage& Tab, int Index, const TRect& TabRect, const QColor& FontColor);
    QImage TurnTab(const QImage& Tab) const;
    QPoint TabOrigin(const TRect& R, const QSize& StripSize, bool Skinned) const;
    void PaintSkin(QImage& Tab) const;

    std::unique_ptr<TTabWideStringList> FTabs;
    std::unique_ptr<TFlatTabControlColors> FColors;
    TabStripLayout FLayout;
    QImage FActiveTabSkin;
    QPointer<TImageList> FImages;
    QMetaObject::Connection FImagesChangeLink, FImagesDestroyLink;
    std::vector<QShortcut*> FAccelerators;
    int FActiveIndex = -1;
    TFlatTabDrawStyle FDrawStyle = dsWinXP;
    int FOffset = 0;
    int FTabHeight = 0;
    int FTabWidth = 0;
    bool FWheelTabChange = false;
    int FWheelRemainder = 0;
    QString FHint;
    QSize FStripSize;
};

// The published tab strip: after its number of rows changed it asks for the size that shows
// every row.
class TFlatTabControl : public TCustomFlatTabControl {
    Q_OBJECT
public:
    WLX_CLASSNAME(TFlatTabControl)
    using TCustomFlatTabControl::TCustomFlatTabControl;

protected:
    void DoLineCountChanged() override;
};

// One page of a page control: a child widget placed in the page area.
class TFlatTabSheet : public QWidget, public TObject {
    Q_OBJECT
public:
    WLX_CLASSNAME(TFlatTabSheet)
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    explicit TFlatTabSheet(QWidget* Parent = nullptr);
    ~TFlatTabSheet() override;

    TFlatPageControl* HostControl() const { return FHostControl; }
    // Detaches from the old control, reparents, attaches to the new one.
    void SetHostControl(TFlatPageControl* Value);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    bool TabShown() const { return FTabShown; }
    int PageIndex() const;
    void SetPageIndex(int Value);
    int VisibleTabIndex() const;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    friend class TFlatPageControl;
    void SetTabShown(bool Value);
    void UpdateTabShowing();

    TFlatPageControl* FHostControl = nullptr;
    QString FCaption;
    QString FHint;
    int FImageIndex = 0;
    bool FTabVisible = true;
    bool FTabShown = false;
};

class TFlatPageControl : public TCustomFlatTabControl {
    Q_OBJECT
public:
    WLX_CLASSNAME(TFlatPageControl)
    explicit TFlatPageControl(QWidget* Parent = nullptr);
    ~TFlatPageControl() override;

    int GetPageCount() const { return int(FPages.size()); }
    TFlatTabSheet* GetPage(int Index) const;
    const std::vector<TFlatTabSheet*>& Pages() const { return FPages; }
    TFlatTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TFlatTabSheet* Page);
    int GetActivePageIndex() const;
    void SetActivePageIndex(int Index);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TFlatTabSheet* DockingSheet() const { return FDockingSheet; }
    TFlatTabSheet* UndockingSheet() const { return FUndockingSheet; }

    virtual void UpdateActivePage();
    void SelectNextPage(bool GoForward);
    TFlatTabSheet* FindNeighbourPage(TFlatTabSheet* Current, bool GoForward, bool CheckTabVisible) const;
    int GetImageIndex(int Index) override;
    // The rectangle the sheets fill.
    TRect GetPageArea() const;
    // Makes a sheet of this control the active page.
    void ShowControl(QWidget* Control);
    // Puts a form into a new sheet of its own (the sheet takes the form's window title).
    TFlatTabSheet* DockForm(QWidget* Form);

protected:
    bool CanShowTab(int Index) override;
    void DoLineCountChanged() override;
    void Change() override;
    void ReAlign() override;
    void AttachPage(TFlatTabSheet* Page);
    void DetachPage(TFlatTabSheet* Page);
    void AddPageTab(TFlatTabSheet* Page);
    void RemovePageTab(TFlatTabSheet* Page, int Index);
    void MovePageTab(int From, int To);
    void RefreshPageTab(TFlatTabSheet* Page);
    void SwitchActivePage(TFlatTabSheet* Page);

private:
    friend class TFlatTabSheet;
    bool MoveFocusTo(QWidget* W);
    static void KeyboardPaging(TFlatPageControl* Target, bool GoForward);

    std::vector<TFlatTabSheet*> FPages;
    TFlatTabSheet* FActivePage = nullptr;
    TFlatTabSheet* FDockingSheet = nullptr;
    TFlatTabSheet* FUndockingSheet = nullptr;
    int FBorderWidth = 0;
    int FChangeDepth = 0;
    QShortcut* FNextShortcut = nullptr;
    QShortcut* FPrevShortcut = nullptr;
};
