/*
 * Keeps an ordered row of panels on a widget, works out where each one stands and routes mouse and
 * tooltip events to it. A setter that affects the picture reports through Changed to the bar,
 * which measures the text, lays out the row and repaints one panel or the whole bar. LayoutPanels
 * writes the rectangles that PanelAt and GetDisplayRect read, so it has to run before a hit test.
 * The bar owns the list and the list owns the panels, while both point back to the bar without
 * owning it. In simple mode, clicks and hints go to the bar's own handlers instead.
 */
#pragma once
// Owner-drawn status bar: a row of panels, each with its own bevel, colours, image, text, hint,
// click handlers and popup menu, painted through an off-screen image, with an optional size
// grip and the menu font of the desktop.

#include "platform/Graphics.h"
#include "platform/ImageList.h"

#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TRuvStatusBar;
class TRuvStatusPanel;

enum TRuvPanelBevelStyle { pbsSunkenBorder, pbsNoBorder, pbsRaisedBorder, pbsFlatBorder };
enum TRuvPanelDrawStyle { pdsText, pdsOwnerDraw };
enum TRuvAlignment { taLeftJustify, taRightJustify, taCenter };

using TRuvPanelEvent = std::function<void(TRuvStatusPanel* Sender)>;

// Colours of one panel. A change is reported to that panel, which passes it on to the bar, so the
// owner must live as long as this object; as a member of the panel it does.
class TRuvPanelColors {
public:
    explicit TRuvPanelColors(TRuvStatusPanel* Owner) : FOwner(Owner) {}
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value) { Set(FBackColor, Value); }
    TColor BorderShadowColor() const { return FBorderShadowColor; }
    void SetBorderShadowColor(TColor Value) { Set(FBorderShadowColor, Value); }
    TColor BorderHighLightColor() const { return FBorderHighLightColor; }
    void SetBorderHighLightColor(TColor Value) { Set(FBorderHighLightColor, Value); }
    TColor FlatBorderColor() const { return FFlatBorderColor; }
    void SetFlatBorderColor(TColor Value) { Set(FFlatBorderColor, Value); }
    void Assign(const TRuvPanelColors& Source);

private:
    // Field must be one of this object's own colours. It is written only when the value differs.
    void Set(TColor& Field, TColor Value);
    TRuvStatusPanel* FOwner;
    TColor FBackColor = clBtnFace;
    TColor FBorderShadowColor = clBtnShadow;
    TColor FBorderHighLightColor = clBtnHighlight;
    TColor FFlatBorderColor = clBtnHighlight;
};

// One panel's settings plus two results the bar writes into it as a friend: the fitted width and
// the rectangle. Neither has a setter, since the next measuring or layout would overwrite it.
class TRuvStatusPanel {
public:
    explicit TRuvStatusPanel(TRuvStatusBar* Bar);
    TRuvStatusBar* Bar() const { return FBar; }
    int Index() const;

    TRuvAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TRuvAlignment Value) { Set(FAlignment, Value); }
    TRuvPanelBevelStyle Bevel() const { return FBevel; }
    void SetBevel(TRuvPanelBevelStyle Value) { Set(FBevel, Value); }
    TRuvPanelColors& Colors() { return FColors; }
    const TRuvPanelColors& Colors() const { return FColors; }
    bool FitToContent() const { return FFitToContent; }
    void SetFitToContent(bool Value);
    QString Hint() const { return FHint; }
    // No notification: the hint is read when a tooltip is asked for, and neither measuring nor
    // layout uses it.
    void SetHint(const QString& Value) { FHint = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { Set(FImageIndex, Value); }
    // At most one panel of a bar springs: setting it clears it on the others.
    bool Spring() const { return FSpring; }
    void SetSpring(bool Value);
    TRuvPanelDrawStyle Style() const { return FStyle; }
    void SetStyle(TRuvPanelDrawStyle Value) { Set(FStyle, Value); }
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    QString Text() const { return FText; }
    void SetText(const QString& Value) { Set(FText, Value); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { Set(FVisible, Value); }
    int Width() const { return FWidth; }
    // Counts while FitToContent is off. The panel can still come out wider, when it takes the
    // slack of the bar, or narrower, when it is cut at the right edge.
    void SetWidth(int Value) { Set(FWidth, Value); }
    // The width used with FitToContent: text width + 12, + 16 with an image.
    int FitWidth() const { return FFitWidth; }
    // The rectangle of the last layout; empty for hidden panels and for those after a clipped one.
    QRect Rect() const { return FRect; }
    void Assign(const TRuvStatusPanel& Source);

    TRuvPanelEvent OnClick;
    TRuvPanelEvent OnDblClick;
    TRuvPanelEvent OnHint;

    // Public because the panel's colours call it too. Does nothing for a panel without a bar.
    void Changed();

private:
    friend class TRuvStatusBar;
    // Stores and notifies only on a real difference, so setting the same text again and again
    // causes no layout. The field is written before Changed, because the bar reads it there.
    template <typename T> void Set(T& Field, const T& Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Changed();
    }

    TRuvStatusBar* FBar;
    TRuvAlignment FAlignment = taLeftJustify;
    TRuvPanelBevelStyle FBevel = pbsSunkenBorder;
    // Bound to this very panel. A plain copy of a panel would carry colours that still report to
    // the source, so settings are copied with Assign.
    TRuvPanelColors FColors{this};
    bool FFitToContent = false;
    QString FHint;
    // Any negative index means no image; from 0 up the fitted width includes room for one.
    int FImageIndex = -1;
    bool FSpring = false;
    TRuvPanelDrawStyle FStyle = pdsText;
    int FTag = 0;
    QString FText;
    bool FVisible = true;
    int FWidth = 50;
    // Just a starting value: the first Changed after Add replaces it with the measured width.
    int FFitWidth = 50;
    QRect FRect;
};

// Owns the panels in display order, left to right. A pointer to a panel stays good while others
// are added and ends with Delete, Clear, Assign or the bar itself.
class TRuvStatusPanels {
public:
    explicit TRuvStatusPanels(TRuvStatusBar* Bar) : FBar(Bar) {}
    int Count() const { return int(FItems.size()); }
    // Checked access: an index past the end throws std::out_of_range, and so does a negative one,
    // which turns into a huge unsigned number.
    TRuvStatusPanel* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TRuvStatusPanel* Add();
    void Delete(int Index);
    void Clear();
    // Replaces the whole row with new panels, so earlier pointers into this list are lost even
    // where the settings are equal.
    void Assign(const TRuvStatusPanels& Source);
    int IndexOf(const TRuvStatusPanel* Panel) const;

private:
    TRuvStatusBar* FBar;
    std::vector<std::unique_ptr<TRuvStatusPanel>> FItems;
};

class TRuvStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TRuvStatusBar(QWidget* Parent = nullptr);
    ~TRuvStatusBar() override;

    TRuvStatusPanels& Panels() { return FPanels; }
    // Not owned; forgotten when the list is destroyed.
    TImageList* Images() const { return FImages.data(); }
    void SetImages(TImageList* Value);
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool Value);
    QString SimpleText() const { return FSimpleText; }
    void SetSimpleText(const QString& Value);
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool Value);
    bool UseSystemFont() const { return FUseSystemFont; }
    void SetUseSystemFont(bool Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // The bar's own menu: when set, right-button releases pop no panel menu.
    QMenu* PopupMenu() const { return FPopupMenu.data(); }
    // Not owned, and held by a guarded pointer: once the menu is destroyed, the panel menus come
    // back.
    void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }
    // Width of the vertical scroll bar and height of the horizontal one; -1 takes the style's.
    void SetScrollBarMetric(int Value);
    int ScrollBarMetric() const;
    int MinHeight() const { return FMinHeight; }

    std::function<void(TRuvStatusBar* Bar, QPainter& Canvas, TRuvStatusPanel* Panel, const QRect& Rect)> OnDrawPanel;
    std::function<void(TRuvStatusBar* Bar, TRuvStatusPanel* Panel, QMenu*& PopupMenu)> OnGetPopupMenu;
    std::function<void(QObject* Sender)> OnHint;
    std::function<void(QObject* Sender)> OnClick;
    std::function<void(QObject* Sender)> OnDblClick;

    // Has to run again whenever the panel's text, its image index or the panel font changes. It
    // stores the width without any layout.
    void UpdateFitWidth(TRuvStatusPanel* Panel);
    // Only works out the rectangles; asking for a repaint is left to the caller.
    void LayoutPanels();
    TRuvStatusPanel* PanelAt(int X, int Y) const;
    QRect GetDisplayRect(const TRuvStatusPanel* Panel) const;
    void InvalidatePanel(const TRuvStatusPanel* Panel);
    // Override this to supply a menu without a handler; a null result means no menu.
    virtual QMenu* DoGetPopupMenu(TRuvStatusPanel* Panel);
    virtual void PopupPanelMenu(TRuvStatusPanel* Panel, const QPoint& Point);
    // The font the panels are measured and drawn with.
    QFont PanelFont() const;
    bool GripHit(const QPoint& P) const;
    QSize sizeHint() const override { return QSize(200, 19); }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    // Lets a panel report its changes and have itself measured without those calls being public.
    friend class TRuvStatusPanel;
    void PanelChanged(TRuvStatusPanel* Panel);
    void SpringChanged(TRuvStatusPanel* Panel);
    bool NormalWindowState() const;
    void EnsureMinHeight();
    void DrawPanelFrame(QPainter& Canvas, const TRuvStatusPanel& Panel, QRect& R) const;
    void DrawPanel(QPainter& Canvas, TRuvStatusPanel& Panel, QRect R);
    void DrawSizeGrip(QPainter& Canvas);
    bool IsLast(const TRuvStatusPanel& Panel) const;

    // The list receives the bar's address while the bar is still being built; it just stores the
    // pointer and does not use it then.
    TRuvStatusPanels FPanels{this};
    QPointer<TImageList> FImages;
    // Kept so that the link to the previous image list can be cut when another one is set.
    QMetaObject::Connection FImagesChanged;
    bool FSimplePanel = false;
    QString FSimpleText;
    bool FSizeGrip = true;
    bool FUseSystemFont = true;
    QString FHint;
    TColor FColor = clBtnFace;
    QPointer<QMenu> FPopupMenu;
    // Any negative value leaves the metric to the style, which is asked on each call, so a change
    // of style is followed.
    int FScrollBarMetric = -1;
    // Stays 19 with the system font; otherwise it is the height of a text line in the widget's
    // font plus 6.
    int FMinHeight = 19;
    bool FDestroying = false;
};
