#pragma once
// The appearance of a tree view that a theme may set, and the tree target that holds it. The
// tree view of the platform is a QTreeView: what Qt can show (colour, indent, root buttons,
// hot tracking, header height, the image list) is handed to the view when the outermost update
// ends; the rest is kept for the painting code that asks for it.

#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/VirtualTree.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

// Paint options, in the order of their words (bit = 1 << ordinal).
enum TVTPaintOption {
    toHideFocusRect, toHideSelection, toHotTrack, toPopupMode, toShowBackground, toShowButtons,
    toShowDropmark, toShowHorzGridLines, toShowRoot, toShowTreeLines, toShowVertGridLines,
    toThemeAware, toUseBlendedImages, toGhostedIfUnfocused, toFullVertGridLines,
    toAlwaysHideSelection, toUseBlendedSelection, PaintOptionCount
};
using TVTPaintOptions = uint32_t;
constexpr TVTPaintOptions PaintOptionBit(TVTPaintOption O) { return TVTPaintOptions(1) << O; }

// Bevel edges (bit = 1 << ordinal of Left, Top, Right, Bottom).
enum TBevelEdge { beLeft, beTop, beRight, beBottom };
using TBevelEdges = uint8_t;

// The enumerated properties hold the ordinal of their word in the word tables of the tree
// processor (bvNone.. for bevels, bkNone.., bsNone/bsSingle, ...).
enum TVTColorIndex {
    vcBorderColor, vcDisabledColor, vcDropMarkColor, vcDropTargetBorderColor, vcDropTargetColor,
    vcFocusedSelectionBorderColor, vcFocusedSelectionColor, vcGridLineColor, vcHeaderHotColor,
    vcHotColor, vcSelectionRectangleBlendColor, vcSelectionRectangleBorderColor, vcTreeLineColor,
    vcUnfocusedSelectionBorderColor, vcUnfocusedSelectionColor, VTColorCount
};

struct TVirtualTreeAppearance {
    QImage Background;
    int BackgroundOffsetX = 0;
    int BackgroundOffsetY = 0;
    TBevelEdges BevelEdges = 0x0F;
    int BevelInner = 2;  // bvRaised
    int BevelOuter = 1;  // bvLowered
    int BevelKind = 0;   // bkNone
    int BevelWidth = 1;
    int BorderStyle = 1;  // bsSingle
    int BorderWidth = 0;
    int ButtonFillMode = 0;  // fmTreeColor
    int ButtonStyle = 0;     // bsRectangle
    TColor Color = clWindow;
    std::array<TColor, VTColorCount> Colors{clBtnFace,  clBtnShadow, 0x00E0C080, clHighlight,
                                            clHighlight, clHighlight, clHighlight, clBtnFace,
                                            clBtnHighlight, clWindowText, clHighlight, clHighlight,
                                            clBtnShadow, clBtnFace,  clBtnFace};
    int DrawSelectionMode = 0;  // smDottedRectangle
    int HeaderHeight = 17;
    int HeaderStyle = 0;    // hsThickButtons
    int HintAnimation = 3;  // hatSystemDefault
    int HintMode = 0;       // hmDefault
    int Indent = 18;
    int LineMode = 0;   // lmNormal
    int LineStyle = 1;  // lsDotted
    int Margin = 4;
    int ScrollBarStyle = 0;  // sbmRegular
    uint8_t SelectionBlendFactor = 128;
    int SelectionCurveRadius = 0;
    int TextMargin = 4;
    TVTPaintOptions PaintOptions = PaintOptionBit(toShowButtons) | PaintOptionBit(toShowDropmark) |
                                   PaintOptionBit(toShowRoot) | PaintOptionBit(toShowTreeLines) |
                                   PaintOptionBit(toThemeAware) | PaintOptionBit(toUseBlendedImages);
};

class TThemeTree {
public:
    // View may be null (a tree that is not shown yet). Images is the tree's own image list.
    explicit TThemeTree(TVirtualStringTree* View = nullptr, TImageList* Images = nullptr);

    TVirtualStringTree* View() const { return FView.data(); }
    TImageList* Images() const { return FImages.data(); }
    void SetImages(TImageList* Images) { FImages = Images; }
    TVirtualTreeAppearance& Appearance() { return FAppearance; }
    const TVirtualTreeAppearance& Appearance() const { return FAppearance; }

    void BeginUpdate() { ++FUpdateCount; }
    // The outermost end hands the appearance to the view.
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // What Qt can show of the appearance, on the view.
    void ApplyToView();
    // The appearance starts from what the view shows now (indent, root buttons, hot tracking,
    // header height, selection colour; the colour unset), so a theme changes only what its keys
    // name.
    void TakeFromView();

private:
    QPointer<TVirtualStringTree> FView;
    QPointer<TImageList> FImages;
    TVirtualTreeAppearance FAppearance;
    int FUpdateCount = 0;
};
