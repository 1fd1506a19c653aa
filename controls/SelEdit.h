#pragma once
// One-line text box with a small button at its right end and an optional icon at its left end
// (search box, engine selector, path and keyword boxes). The background follows the focus: the
// designed colour while focused, DeactiveColor otherwise. The height always snaps to the
// preferred height of the font.

#include "platform/Graphics.h"
#include "platform/ImageList.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

#include <functional>

class QPainter;

enum TEditStyle { esNormal = 0, esShowBtn = 1, esAlwaysShowBtn = 2 };
enum TButtonType { btCustom = 0, btEllipses = 1, btDownArrow = 2 };

using TGlyphPainter = std::function<void(QPainter& Canvas, const QRect& Client)>;

// Three black dots across the middle: q = width / 4, radius q / 4 (1 when q <= 3), centres at
// q + 1, 2q + 1, 3q + 1 on y = height / 2 (1 when that is 0).
void PaintEllipsesGlyph(QPainter& Canvas, const QRect& Client);
// A black downward triangle: w = width / 4, h = height / 3, corners (w + 1, h + 1),
// (3w - 1, h + 1), (2w, 2h - 1).
void PaintDownArrowGlyph(QPainter& Canvas, const QRect& Client);

// The button of the edit: a face with a raised edge, a pressed frame between mouse down and up,
// and a glyph drawn by GlyphPainter.
class TSubButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TSubButton(QWidget* Parent = nullptr);
    TGlyphPainter GlyphPainter;
    bool Pressed() const { return FPressed; }
    void SetPressed(bool Value);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool FPressed = false;
};

class TCustomSelectionEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomSelectionEdit(QWidget* Parent = nullptr);

    // The designed colour, shown while the edit has the focus.
    TColor Color() const { return FActiveColor; }
    void SetColor(TColor Value);
    TColor DeactiveColor() const { return FDeactiveColor; }
    void SetDeactiveColor(TColor Value);
    // The background shown now.
    TColor ShownColor() const { return FShownColor; }

    TEditStyle EditStyle() const { return FEditStyle; }
    virtual void SetEditStyle(TEditStyle Value);

    // Not owned; cleared when the list is destroyed.
    TImageList* Images() const { return FImages.data(); }
    void SetImages(TImageList* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);

    TSubButton* Button() const { return FButton; }

    // The height the edit keeps: with a frame, the font's height + min(default font's height,
    // font's height) / 4 + 5; without one, the font's height.
    int PreferredHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    virtual bool ButtonVisible() const { return true; }
    // Moves the text start past the icon (image width + 3 with Images set).
    virtual void UpdateEditRect();

protected:
    int TextLeft() const;
    void ShowColor(TColor Value);
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

    TColor FActiveColor = clWindow;
    TColor FDeactiveColor = clWindow;
    TColor FShownColor = clWindow;
    TEditStyle FEditStyle = esNormal;
    QPointer<TImageList> FImages;
    QMetaObject::Connection FImagesChanged;
    QMetaObject::Connection FImagesGone;
    int FImageIndex = -1;
    TSubButton* FButton;
};

class TSelectionEdit : public TCustomSelectionEdit {
    Q_OBJECT
public:
    explicit TSelectionEdit(QWidget* Parent = nullptr);

    TButtonType ButtonType() const { return FButtonType; }
    void SetButtonType(TButtonType Value);
    void SetEditStyle(TEditStyle Value) override;

    // Width of the button's face (the system's scroll-bar width); -1 takes the style's.
    void SetButtonMetric(int Value);
    int ButtonMetric() const;

    // Fired once per click on the button (Sender = the edit).
    std::function<void(QObject* Sender)> OnButtonClick;

    // Always for esAlwaysShowBtn, while focused for esShowBtn, never for esNormal.
    bool ButtonVisible() const override;
    // Places the button at the right end of the client area (zero width when hidden) and keeps
    // the text between the icon and the button.
    void UpdateEditRect() override;

private:
    void ButtonClick();

    TButtonType FButtonType = btCustom;
    int FButtonMetric = -1;
};
