#pragma once
// Node drawers: a row template of windowless drawing elements (labels, paint boxes, bevels) on a
// template panel, painted into every row of a tree view at the row's content origin. The form's
// row painting sets each drawer's row data (by its Tag) and calls PaintControl for each; the
// drawers are never shown and take no input.
//
// A drawer at (Left, Top) of the template, W x H, lands in a row at
// (ContentLeft + Left + OriginX, ContentTop + Top + OriginY) with its own size, where the origin
// is the offset of the drawer's own panel inside the template (0, 0 for drawers placed on the
// template itself). Drawers paint in the manager's list order; invisible ones are skipped.

#include "platform/Graphics.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TVDPanel;
class TVDControlManager;

enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TTextLayout : uint8_t { tlTop = 0, tlCenter = 1, tlBottom = 2 };
enum TBevelStyle : uint8_t { bsLowered = 0, bsRaised = 1 };
enum TBevelShape : uint8_t { bsBox = 0, bsFrame = 1, bsTopLine = 2, bsBottomLine = 3, bsLeftLine = 4, bsRightLine = 5, bsSpacer = 6 };

// An element of the template: bounds inside its panel, visibility, font and colour.
class TVDControl {
public:
    virtual ~TVDControl();

    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    bool Enabled = true;
    int Tag = 0;
    QFont Font;
    TColor FontColor = clWindowText;  // the font's colour
    TColor Color = clBtnFace;
    // The offset of this drawer's panel inside the manager's template, set before each paint.
    int OriginX = 0, OriginY = 0;

    TVDPanel* Parent() const { return FParent; }
    QRect BoundsRect() const { return QRect(Left, Top, Width, Height); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    // Paints the drawer into Rect of the canvas.
    virtual void DrawTo(QPainter* Canvas, const QRect& Rect) = 0;
    // Origin := the offset of this drawer's panel inside Control (a panel that holds it).
    void SetOrigin(const TVDPanel* Control);
    // Paints at its bounds moved by Offset and the origin; an invisible drawer paints nothing.
    void PaintTo(QPainter* Canvas, const QPoint& Offset);

protected:
    TVDControl(int AWidth, int AHeight) : Width(AWidth), Height(AHeight) {}

private:
    friend class TVDPanel;
    TVDPanel* FParent = nullptr;
};

// A panel of the template: holds drawers and nested panels, which it owns.
class TVDPanel {
public:
    TVDPanel() = default;
    ~TVDPanel();
    TVDPanel(const TVDPanel&) = delete;
    TVDPanel& operator=(const TVDPanel&) = delete;

    int Left = 0, Top = 0, Width = 0, Height = 0;
    TVDPanel* Parent() const { return FParent; }

    // Takes the element and answers it.
    template <class T>
    T* Add(std::unique_ptr<T> Control)
    {
        T* C = Control.get();
        C->FParent = this;
        FItems.push_back({std::move(Control), nullptr});
        return C;
    }
    TVDPanel* AddPanel(std::unique_ptr<TVDPanel> Panel);
    // Frees a drawer of this panel; the managers that list it forget it.
    void Remove(TVDControl* Control);

    // Children in their order, depth first through nested panels.
    void CollectControls(std::vector<TVDControl*>& List) const;

private:
    friend class TVDControlManager;
    struct TItem {
        std::unique_ptr<TVDControl> Control;
        std::unique_ptr<TVDPanel> Panel;
    };
    std::vector<TItem> FItems;
    TVDPanel* FParent = nullptr;
    std::vector<TVDControlManager*> FManagers;  // told when a drawer or the panel goes
};

class TCustomVDLabel : public TVDControl {
public:
    TCustomVDLabel() : TVDControl(65, 17) {}
    void DrawTo(QPainter* Canvas, const QRect& Rect) override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value) { FLayout = Value; }
    bool ShowAccelChar = true;
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool Transparent = true;

    // With AutoSize: the bounds take the caption's measured size; a right-justified label keeps
    // its right edge.
    void FitBoundsToText();

protected:
    void DrawCaptionText(QPainter* Canvas, const QRect& R, int Flags);
    int TextFlags() const;

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    QString FCaption;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
};

class TVDLabel : public TCustomVDLabel {};

class TVDPaintBox : public TVDControl {
public:
    TVDPaintBox() : TVDControl(105, 105) {}
    // Called with the canvas's font and brush colour set to the drawer's.
    std::function<void(TVDPaintBox* Sender, QPainter* ACanvas, const QRect& ARect)> OnPaint;
    void DrawTo(QPainter* Canvas, const QRect& Rect) override;
};

class TVDBevel : public TVDControl {
public:
    TVDBevel() : TVDControl(50, 50) {}
    TBevelStyle Style = bsLowered;
    TBevelShape Shape = bsBox;
    // The lines use the bevel's own size, whatever Rect's size is.
    void DrawTo(QPainter* Canvas, const QRect& Rect) override;
};

using TVDControlList = std::vector<TVDControl*>;

class TVDControlManager {
public:
    TVDControlManager() = default;
    ~TVDControlManager();
    TVDControlManager(const TVDControlManager&) = delete;
    TVDControlManager& operator=(const TVDControlManager&) = delete;

    TVDPanel* ParentControl() const { return FParentControl; }
    // Lists the panel's drawers (again); drawers added later are listed at the next set.
    void SetParentControl(TVDPanel* Panel);
    int Count() const { return int(FControls.size()); }
    TVDControl* Controls(int Index) const { return FControls.at(size_t(Index)); }
    // Paints Control into a row whose content starts at ContentRect's top-left corner.
    void PaintControl(QPainter* Canvas, const QRect& ContentRect, TVDControl* Control);

private:
    friend class TVDPanel;
    void ControlGone(TVDControl* Control);
    void PanelGone();
    TVDPanel* FParentControl = nullptr;
    TVDControlList FControls;
};
