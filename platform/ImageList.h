#pragma once
// Image list of the class library: a list of images of one size, each with its mask (kept as the
// alpha channel of an ARGB image), drawn by index. Every change raises changed(), so the controls
// that show images from a shared list repaint.

#include "platform/Graphics.h"
#include <QImage>
#include <QList>
#include <QObject>

class QPainter;

class TImageList : public QObject {
    Q_OBJECT
public:
    // A new list holds 16 x 16 images, like the class library's.
    explicit TImageList(QObject* Parent = nullptr);
    TImageList(int Width, int Height, QObject* Parent = nullptr);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    // Changing the size clears the list.
    void SetSize(int Width, int Height);
    void SetWidth(int Width) { SetSize(Width, FHeight); }
    void SetHeight(int Height) { SetSize(FWidth, Height); }

    int Tag() const { return FTag; }
    void SetTag(int Tag) { FTag = Tag; }

    // Colour drawn under the transparent pixels of an image; clNone draws them transparent.
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Color);

    void Clear();
    // Adds the image; an image wider than the list's width is cut into as many cells as fit
    // (at least one, padded with transparent pixels). Returns the index of the first image added.
    int Add(const QImage& Image);
    // Like Add, with every pixel of MaskColor made transparent.
    int AddMasked(const QImage& Image, TColor MaskColor);
    // Raises EInvalidOperation for an index outside the list.
    void Delete(int Index);
    void Replace(int Index, const QImage& Image);

    // The image at Index as ARGB32 (transparent where masked); a null image for a bad index.
    QImage Image(int Index) const;
    // Draws image Index with its top-left corner at (X, Y); a bad index draws nothing. A disabled
    // image is drawn grey and faded.
    void Draw(QPainter& Canvas, int X, int Y, int Index, bool Enabled = true) const;

    // Changes between BeginUpdate and the matching EndUpdate raise changed() once at the end.
    void BeginUpdate();
    void EndUpdate();

Q_SIGNALS:
    void changed();

private:
    QImage FitCell(const QImage& Source, int X) const;
    int AddCells(const QImage& Image);
    void Change();

    int FWidth = 16;
    int FHeight = 16;
    int FTag = 0;
    TColor FBkColor = clNone;
    int FUpdateCount = 0;
    bool FChanged = false;
    QList<QImage> FImages;
};
