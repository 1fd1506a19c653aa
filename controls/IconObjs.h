#pragma once
// Icon files and favicons. An .ico stream (a 6-byte header, 16-byte directory entries, then per
// entry a BITMAPINFOHEADER image -- colour table, XOR pixels and AND mask, both bottom-up -- or a
// PNG file) is read into a TMultiIcon; LoadIconFromStream chooses one image by size and depth,
// renders it to a small colour bitmap with a mask and rebuilds a single-image .ico from them,
// which a TAdvancedIcon then holds.
//
// The bytes come from any web server, so every count, size and offset is checked against the
// stream before it is used: an entry's data must lie inside the stream and be at most
// MaxIconImageBytes long, a bitmap header must be at least 40 bytes, width and height must be
// 1..256, and all sizes are computed in 64 bits. Entries may share their data, so the whole
// file's entry data and decoded pictures together are held to MaxIconFileBytes as well. Anything
// that does not hold means "no icon".
//
// A 32-bit image may come without its AND mask (favicons written by many tools do): its alpha
// channel alone is its transparency.

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

// Largest image data of one entry that is read (an uncompressed 256 x 256 32-bit image with its
// mask is 270 KiB, so this leaves room for any honest file).
constexpr int64_t MaxIconImageBytes = 1024 * 1024;
// Largest width and height of an image, as the format can express them.
constexpr int MaxIconSide = 256;
// Largest total, over the entries of one file, of their data, the unblended copies of 32-bit
// pixels and the decoded pictures (4 bytes a pixel). A file with every size up to 256 x 256 at
// several depths needs less than a third of it.
constexpr int64_t MaxIconFileBytes = 4 * MaxIconImageBytes;

// The icon type in which pages and bookmark nodes hold their favicon: the bytes of a single-image
// .ico and the picture decoded from them. Its size is that of the picture, refreshed lazily after
// each change; it is drawn at its own size, never stretched.
class TAdvancedIcon {
public:
    TAdvancedIcon();

    // Reads a whole .ico stream from the current position to the end. Returns false and leaves
    // the icon unchanged when the bytes hold no decodable image.
    bool LoadFromStream(TStream& Stream);
    bool LoadFromBytes(const QByteArray& Bytes);
    // Writes the bytes last loaded (nothing for an empty icon).
    void SaveToStream(TStream& Stream) const;
    const QByteArray& Bytes() const { return FBytes; }

    bool Empty() const { return FImage.isNull(); }
    void Clear();
    // The picture as ARGB32 (transparent where the mask is set).
    const QImage& Image() const { return FImage; }

    int Width();
    int Height();
    bool SizeDirty() const { return FSizeDirty; }
    // Refreshes the cached size from the picture when it is stale.
    virtual void UpdateSize();
    // Draws the picture with its top-left corner at Rect's, at its own size.
    void Draw(QPainter& Canvas, const QRect& Rect);

    virtual ~TAdvancedIcon() = default;

private:
    void Changed() { FSizeDirty = true; }

    int FHeight;
    bool FSizeDirty = false;
    int FWidth;
    QByteArray FBytes;
    QImage FImage;
};

#pragma pack(push, 1)
struct TIconDirEntry {
    uint8_t bWidth = 0;
    uint8_t bHeight = 0;
    uint8_t bColorCount = 0;
    uint8_t bReserved = 0;
    uint16_t wPlanes = 0;
    uint16_t wBitCount = 0;
    uint32_t dwBytesInRes = 0;
    uint32_t dwImageOffset = 0;
};
#pragma pack(pop)
static_assert(sizeof(TIconDirEntry) == 16);

// One image of an .ico file: its directory entry and its raw data, parsed and checked.
class TIconImage {
public:
    TIconImage() = default;
    virtual ~TIconImage();
    TIconImage(const TIconImage&) = delete;
    TIconImage& operator=(const TIconImage&) = delete;

    // Reads the entry at the stream's position and the data it points to, then parses it; the
    // stream is left at the next entry. False (and the image cleared) when the entry or its data
    // do not lie inside the stream or the data is larger than MaxIconImageBytes.
    bool LoadFromStream(TStream& Stream);
    // Reads the 16-byte entry and moves to its data. False when the entry is cut short or its
    // data does not lie inside the stream.
    virtual bool ReadEntry(TStream& Stream);
    // Takes Data as the image's bits and checks them. True when the image can be decoded.
    bool ParseImage(const QByteArray& Data);
    // Blends each 32-bit pixel of the XOR area against Color in place (alpha kept): alpha 0
    // gives black, as the XOR/AND model needs; otherwise (c * A + bg * (255 - A) + 127) / 255,
    // so an opaque pixel keeps its colour exactly.
    void BlendAlpha(TColor Color);

    // The picture at its own size as ARGB32 with its real transparency (alpha channel of 32-bit
    // and PNG images, else the AND mask); a null image when the data cannot be decoded. Made on
    // demand and kept until ReleaseHandle or Clear.
    virtual QImage GetHandle();
    // An icon made once from GetHandle (absent when there is no picture); owned by the image.
    virtual TAdvancedIcon* GetIcon();
    virtual void Assign(const TIconImage& Source);
    // A new image of the same class holding a copy of Source.
    virtual std::unique_ptr<TIconImage> CreateCopy() const;

    void Clear();
    void ReleaseHandle();

    const TIconDirEntry& Entry() const { return FEntry; }
    const QByteArray& Bits() const { return FBits; }
    // The colour pixels and the mask inside Bits; null unless the sizes added up exactly.
    const uint8_t* XorBits() const;
    const uint8_t* AndBits() const;
    const QByteArray& UnblendedBits() const { return FUnblendedBits; }
    int HeaderSize() const { return FHeaderSize; }
    int XorSize() const { return FXorSize; }
    int AndSize() const { return FAndSize; }

    // What the data says (zero for data that did not parse).
    bool Valid() const { return FValid; }
    // A 32-bit bitmap without AND mask: its alpha alone says what is transparent.
    bool HasMask() const { return FHasMask; }
    // What the image holds in memory once decoded: its data, the unblended copy and the picture.
    int64_t MemoryCost() const;
    bool IsPng() const { return FIsPng; }
    int ImageWidth() const { return FImageWidth; }
    int ImageHeight() const { return FImageHeight; }
    int HeaderBitCount() const { return FHeaderBitCount; }

protected:
    QImage DecodeBitmap() const;
    QImage DecodePng() const;

    TIconDirEntry FEntry;
    QByteArray FBits;
    QByteArray FUnblendedBits;
    int FHeaderSize = 0;
    int FXorSize = 0;
    int FAndSize = 0;
    // Where the decoder finds the pixels (rows padded to 4 bytes, as bitmaps store them).
    int FXorOffset = 0;
    int FXorStride = 0;
    int FAndOffset = 0;
    int FColorCount = 0;
    bool FExact = false;
    bool FValid = false;
    bool FHasMask = false;
    bool FIsPng = false;
    int FImageWidth = 0;
    int FImageHeight = 0;
    int FHeaderBitCount = 0;
    QImage FHandle;
    bool FHandleMade = false;
    std::unique_ptr<TAdvancedIcon> FIcon;
};

// The class of the images TMultiIcon reads.
class TFileIconImage : public TIconImage {
public:
    std::unique_ptr<TIconImage> CreateCopy() const override;
};

// An owning list of icon images.
class TIconImages {
public:
    int Count() const { return int(FItems.size()); }
    TIconImage* Items(int Index) const;
    int Add(std::unique_ptr<TIconImage> Image);
    void Clear() { FItems.clear(); }
    void SetCapacity(int N);

private:
    std::vector<std::unique_ptr<TIconImage>> FItems;
};

// All images of an .ico file.
class TMultiIcon {
public:
    virtual ~TMultiIcon() = default;
    TIconImages& Images() { return FImages; }
    const TIconImages& Images() const { return FImages; }
    void Clear() { FImages.Clear(); }
    virtual void Assign(const TMultiIcon& Source);
    // True when the stream holds an icon file whose every entry lies inside it: reserved word 0,
    // type 1, 1..256 entries, and the images' memory (MemoryCost) within MaxIconFileBytes, the
    // entries' data sizes checked before any is read. Any failure leaves the list empty.
    bool LoadFromStream(TStream& Stream);

private:
    TIconImages FImages;
};

// The colour bitmap of the icon being built: Image is RGB32 for 24 bits, Format_Mono for 1 bit
// and Format_Indexed8 for 4 and 8 bits (at most 16 colours for 4).
struct TIconBitmap {
    QImage Image;
    int PixelBits = 24;
};

// The index of the image LoadIconFromStream takes for a Width x Height icon, -1 when no image
// can be decoded. distance = |(w - Width) + (h - Height)|, depth = the entry's bit count (0 counts
// as 24); an image is taken when its distance is not larger and its depth not smaller than the
// best so far, so among equals the later one wins.
int ChooseIconImage(const TMultiIcon& Icons, int Width, int Height);

// Reads the .ico stream (from position 0), chooses an image, renders it to Width x Height (the
// image scaled to 16 x 16 first, transparent parts white), reduces its colours when Reduce, and
// gives Icon the single-image icon built from it. False, with Icon unchanged, when the stream is
// no icon file or its chosen image cannot be decoded.
bool LoadIconFromStream(TStream& Stream, int Width, int Height, TAdvancedIcon& Icon, bool Reduce);

// SVG icons (IconSvg.cpp). An .svg file is known by its first element: after a byte-order mark,
// blanks, an XML declaration, comments and a doctype comes "<svg".
bool IsSvgIcon(const QByteArray& Bytes);
// The SVG icon drawn through Qt's SVG image plug-in into a Side x Side PNG (1..MaxIconSide), its
// picture centred with its proportions kept and the rest transparent. Empty when the bytes are
// no SVG file, are larger than MaxIconImageBytes, declare entities, name a picture outside
// themselves (an <image> whose address is not a data: address; the plug-in would read it from
// the disk), or cannot be drawn.
QByteArray SvgIconToPng(const QByteArray& Svg, int Side);

// Writes a single-image .ico of the colour bitmap and the mask (Format_Mono, bit set where
// transparent; transparent colour pixels are written black, as the AND/XOR model needs).
void BuildIconStream(const TIconBitmap& Color, const QImage& Mask, TStream& Stream);

// Replaces a bitmap of at most 256 colours by a 4-bit (up to 16 colours) or 8-bit palette bitmap;
// 1-bit bitmaps, bitmaps of more colours and bitmaps already at the target depth are left alone.
void ReduceColors(TIconBitmap& Bitmap);
