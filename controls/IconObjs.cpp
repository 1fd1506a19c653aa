// Reading .ico files: directory, entry checks, bitmap header parsing, decoding and blending.
#include "controls/IconObjs.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cstring>

namespace {

// Reads icon files and turns their entries into images for drawing. TMultiIcon checks the
// directory, then each TIconImage reads its entry, jumps to its data, parses it and returns the
// stream to the next entry. Parsing records offsets and flags; pixels are decoded on the first
// GetHandle and cached until ReleaseHandle. A 32-bit bitmap with exact sizes is blended in place,
// with a copy of its original pixels kept for decoding and copying. TAdvancedIcon uses the same
// loader but keeps the file bytes and one chosen picture, and GetIcon builds such an icon from a
// single entry.
uint16_t Word(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint32_t DWord(const uint8_t* P)
{
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
// PNG stores its integers with the high byte first, unlike the icon directory and the bitmap
// header.
uint32_t BigDWord(const uint8_t* P)
{
    return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}

const char PngSignature[] = "\x89PNG\r\n\x1a\n";

// Row bytes of a bitmap as stored: padded to 4 bytes.
int64_t StoredStride(int64_t W, int Bits) { return ((W * Bits + 31) / 32) * 4; }

// Row bytes of the colour area as the size check of the format counts them.
int64_t XorRowBytes(int64_t W, int Bits)
{
    switch (Bits) {
    case 1: return ((W + 31) & ~int64_t(31)) / 8;
    case 4: return ((W + 7) & ~int64_t(7)) / 2;
    case 8: return (W + 3) & ~int64_t(3);
    // From 16 bits up the rows are counted without padding, so this can differ from StoredStride:
    // 5 pixels at 24 bits are 15 bytes here and 16 there.
    case 16: return 2 * W;
    case 24: return 3 * W;
    default: return 4 * W;
    }
}

// Adding 127 rounds to the nearest value: C 200 over Bg 255 with A 128 gives 58112 / 255 = 227. A
// of 255 returns C and A of 0 returns Bg.
uint8_t BlendChannel(int C, int A, int Bg) { return uint8_t((C * A + Bg * (255 - A) + 127) / 255); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TAdvancedIcon

TAdvancedIcon::TAdvancedIcon() : FHeight(32), FWidth(32) {}

bool TAdvancedIcon::LoadFromStream(TStream& Stream)
{
    // Takes everything from the current position to the end, and limits it before allocating the
    // buffer.
    const int64_t Left = Stream.Size() - Stream.Position();
    if (Left <= 0 || Left > 64 * MaxIconImageBytes)
        return false;
    QByteArray Bytes(qsizetype(Left), Qt::Uninitialized);
    if (Stream.Read(Bytes.data(), int32_t(Left)) != int32_t(Left))
        return false;
    return LoadFromBytes(Bytes);
}

bool TAdvancedIcon::LoadFromBytes(const QByteArray& Bytes)
{
    // Parses into a local list and touches the fields after the last check, so a failed load keeps
    // the previous icon.
    TMemoryStream S(Bytes);
    TMultiIcon Icons;
    if (!Icons.LoadFromStream(S))
        return false;
    const int Index = ChooseIconImage(Icons, FWidth, FHeight);
    if (Index < 0)
        return false;
    const QImage Picture = Icons.Images().Items(Index)->GetHandle();
    if (Picture.isNull())
        return false;
    FBytes = Bytes;
    FImage = Picture;
    Changed();
    return true;
}

void TAdvancedIcon::SaveToStream(TStream& Stream) const
{
    // Writes back the bytes that were loaded, with all their images, rather than encoding FImage
    // again.
    if (!FBytes.isEmpty())
        Stream.WriteBuffer(FBytes.constData(), int32_t(FBytes.size()));
}

void TAdvancedIcon::Clear()
{
    FBytes.clear();
    FImage = QImage();
    Changed();
}

int TAdvancedIcon::Width()
{
    UpdateSize();
    return FWidth;
}

int TAdvancedIcon::Height()
{
    UpdateSize();
    return FHeight;
}

void TAdvancedIcon::UpdateSize()
{
    if (!FSizeDirty)
        return;
    FSizeDirty = false;
    // Without an image the last known size stays, 32 x 32 for an icon that has not had one.
    if (!FImage.isNull()) {
        FWidth = FImage.width();
        FHeight = FImage.height();
    }
}

// Draws unscaled at the top-left corner; the size of Rect plays no part.
void TAdvancedIcon::Draw(QPainter& Canvas, const QRect& Rect)
{
    UpdateSize();
    if (!FImage.isNull())
        Canvas.drawImage(Rect.topLeft(), FImage);
}

// ---------------------------------------------------------------------------------------------
// TIconImage

TIconImage::~TIconImage() { Clear(); }

// On success the stream stands at the image data, no longer in the directory, so the caller must
// find its own way back.
bool TIconImage::ReadEntry(TStream& Stream)
{
    if (Stream.Read(&FEntry, int32_t(sizeof FEntry)) != int32_t(sizeof FEntry))
        return false;
    const int64_t Offset = FEntry.dwImageOffset;
    const int64_t Size = FEntry.dwBytesInRes;
    // Offset and Size are 64-bit copies of 32-bit fields, so their sum cannot wrap round and slip
    // past the end check.
    if (Size < 40 || Size > MaxIconImageBytes || Offset + Size > Stream.Size())
        return false;
    Stream.SetPosition(Offset);
    return true;
}

bool TIconImage::LoadFromStream(TStream& Stream)
{
    Clear();
    const int64_t Start = Stream.Position();
    // Clear leaves FEntry alone, so a failed load resets it separately.
    auto Fail = [this] {
        Clear();
        FEntry = TIconDirEntry();
        return false;
    };
    if (!ReadEntry(Stream))
        return Fail();
    QByteArray Data(qsizetype(FEntry.dwBytesInRes), Qt::Uninitialized);
    if (Stream.Read(Data.data(), int32_t(Data.size())) != int32_t(Data.size()))
        return Fail();
    // The result is not passed on: an entry whose data cannot be parsed stays in the list with a
    // null handle, and the indexes still match the directory.
    ParseImage(Data);
    // A directory entry takes 16 bytes, so this is where the next one starts.
    Stream.SetPosition(Start + 16);
    return true;
}

// FEntry must be set beforehand, because FExact compares against its dwBytesInRes. FBits is kept
// even when parsing fails, while FValid stays false.
bool TIconImage::ParseImage(const QByteArray& Data)
{
    FBits = Data;
    FValid = FExact = FHasMask = FIsPng = false;
    FHeaderSize = FXorSize = FAndSize = 0;
    FImageWidth = FImageHeight = FHeaderBitCount = 0;
    const auto* P = reinterpret_cast<const uint8_t*>(FBits.constData());
    const int64_t Size = FBits.size();

    // 24 bytes cover the signature, the chunk's length and type, and the two sizes read below.
    if (Size >= 24 && std::memcmp(P, PngSignature, 8) == 0) {
        // Width and height from the IHDR chunk, which must come first.
        if (std::memcmp(P + 12, "IHDR", 4) != 0)
            return false;
        const uint32_t W = BigDWord(P + 16);
        const uint32_t H = BigDWord(P + 20);
        // Compared as unsigned, before the cast to int, so a huge value cannot turn negative and
        // pass.
        if (W < 1 || W > uint32_t(MaxIconSide) || H < 1 || H > uint32_t(MaxIconSide))
            return false;
        FIsPng = true;
        FImageWidth = int(W);
        FImageHeight = int(H);
        FValid = true;
        return true;
    }

    if (Size < 40)
        return false;
    const int64_t BiSize = DWord(P);
    const int64_t W = int32_t(DWord(P + 4));
    const int64_t H2 = int32_t(DWord(P + 8));
    const int Bits = Word(P + 14);
    const uint32_t Compression = DWord(P + 16);
    const int64_t ClrUsed = DWord(P + 32);
    // DecodeBitmap finds the colour table by this size, so it must lie within the data.
    if (BiSize < 40 || BiSize > Size)
        return false;
    // The header counts the colour rows and the mask rows together: a 32 pixel high icon says 64.
    // A negative height fails the range check below.
    const int64_t H = H2 / 2;
    if (W < 1 || W > MaxIconSide || H < 1 || H > MaxIconSide)
        return false;
    if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
        return false;
    if (!(Compression == 0 || (Compression == 3 && (Bits == 16 || Bits == 32))))
        return false;

    int64_t Colors = 0;
    // Zero means a full table, 16 entries at 4 bits. Deeper images have no index to look up, so
    // their count stays 0.
    if (Bits <= 8)
        Colors = ClrUsed != 0 ? ClrUsed : (int64_t(1) << Bits);
    if (Colors > 256)
        return false;
    int64_t HeaderSize = BiSize + Colors * 4;
    if (Compression == 3)
        HeaderSize += 16;
    // A 32 x 32 image at 4 bits has 40 + 16 * 4 = 104 header bytes, 512 colour bytes and 128 mask
    // bytes, 744 in all.
    const int64_t XorSize = XorRowBytes(W, Bits) * H;
    const int64_t AndSize = ((W + 31) & ~int64_t(31)) * H / 8;
    const int64_t Stride = StoredStride(W, Bits);
    // The decoder reads padded rows; they must lie inside the data. A 32-bit image may end after
    // its colour rows.
    const bool HasMask = HeaderSize + Stride * H + AndSize <= Size;
    if (!HasMask && (Bits != 32 || HeaderSize + Stride * H > Size))
        return false;

    FHeaderSize = int(HeaderSize);
    FXorSize = int(XorSize);
    FAndSize = int(AndSize);
    FXorOffset = int(HeaderSize);
    FXorStride = int(Stride);
    // Uses the padded stride, matching the rows DecodeBitmap walks, whereas FXorSize holds the
    // size by the format's own count.
    FAndOffset = int(HeaderSize + Stride * H);
    FColorCount = int(Colors);
    FImageWidth = int(W);
    FImageHeight = int(H);
    FHeaderBitCount = Bits;
    FHasMask = HasMask;
    FValid = true;
    // An image whose parts do not add up to the entry's size is drawn but not blended.
    FExact = HeaderSize + XorSize + AndSize == int64_t(FEntry.dwBytesInRes)
             && HeaderSize + XorSize + AndSize <= Size;
    // The copy must be taken before BlendAlpha overwrites FBits; the test for an empty copy keeps
    // blended pixels from replacing the originals.
    if (FExact && Bits == 32 && FUnblendedBits.isEmpty()) {
        FUnblendedBits = FBits.mid(FHeaderSize, FXorSize);
        BlendAlpha(clWindow);
    }
    return true;
}

// Points into FBits, so it is valid until the bits are replaced or cleared. For a 32-bit image
// these are the blended pixels.
const uint8_t* TIconImage::XorBits() const
{
    return FExact ? reinterpret_cast<const uint8_t*>(FBits.constData()) + FHeaderSize : nullptr;
}

const uint8_t* TIconImage::AndBits() const
{
    return FExact ? reinterpret_cast<const uint8_t*>(FBits.constData()) + FHeaderSize + FXorSize
                  : nullptr;
}

void TIconImage::BlendAlpha(TColor Color)
{
    if (!FExact || FHeaderBitCount != 32)
        return;
    const TColor C = ColorToRGB(Color);
    // A TColor has red in its low byte, while the stored pixels run blue, green, red, alpha.
    const int R = int(C & 0xFF), G = int((C >> 8) & 0xFF), B = int((C >> 16) & 0xFF);
    // The non-const data() detaches FBits from any array sharing its buffer, so the caller's Data
    // is not blended along with it.
    auto* Px = reinterpret_cast<uint8_t*>(FBits.data()) + FHeaderSize;
    for (int I = 0; I + 3 < FXorSize; I += 4) {
        const int A = Px[I + 3];
        // A fully transparent pixel becomes black instead of Color, the value that changes nothing
        // when XORed onto a target.
        if (A == 0) {
            Px[I] = Px[I + 1] = Px[I + 2] = 0;
            continue;
        }
        Px[I] = BlendChannel(Px[I], A, B);
        Px[I + 1] = BlendChannel(Px[I + 1], A, G);
        Px[I + 2] = BlendChannel(Px[I + 2], A, R);
    }
}

QImage TIconImage::DecodePng() const
{
    QBuffer Buffer;
    Buffer.setData(FBits);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, "png");
    Reader.setAllocationLimit(4);  // MiB; a 256 x 256 ARGB image needs 0.25
    // The size comes from the header, so an oversized image is turned away before its pixels are
    // decoded.
    const QSize S = Reader.size();
    if (S.width() < 1 || S.width() > MaxIconSide || S.height() < 1 || S.height() > MaxIconSide)
        return QImage();
    QImage Image = Reader.read();
    if (Image.isNull() || Image.size() != S)
        return QImage();
    return Image.convertToFormat(QImage::Format_ARGB32);
}

QImage TIconImage::DecodeBitmap() const
{
    const int W = FImageWidth, H = FImageHeight, Bits = FHeaderBitCount;
    const auto* Data = reinterpret_cast<const uint8_t*>(FBits.constData());
    // 32-bit pixels come from the copy taken before blending, when there is one.
    const uint8_t* Xor = Data + FXorOffset;
    if (Bits == 32 && FUnblendedBits.size() >= qsizetype(FXorStride) * H)
        Xor = reinterpret_cast<const uint8_t*>(FUnblendedBits.constData());
    // Mask rows are padded to 4 bytes as well: 33 pixels take 8 bytes.
    const int AndStride = ((W + 31) / 32) * 4;
    const uint8_t* Table = Data + DWord(Data);

    QImage Image(W, H, QImage::Format_ARGB32);
    if (Image.isNull())
        return Image;
    bool AnyAlpha = false;
    for (int Y = 0; Y < H; ++Y) {
        // Rows are stored bottom-up, so the top line of the image reads the last stored row.
        const uint8_t* Row = Xor + int64_t(H - 1 - Y) * FXorStride;
        auto* Out = reinterpret_cast<QRgb*>(Image.scanLine(Y));
        for (int X = 0; X < W; ++X) {
            QRgb C = 0;
            int Index = -1;
            switch (Bits) {
            // The leftmost pixel sits in the highest bit: X 9 is byte 1 shifted by 6. At 4 bits,
            // an even X takes the high half of the byte.
            case 1: Index = (Row[X >> 3] >> (7 - (X & 7))) & 1; break;
            case 4: Index = (Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 0x0F; break;
            case 8: Index = Row[X]; break;
            case 16: {
                // Five bits for each channel, stretched to 0 to 255: 31 becomes 255 and 16 becomes
                // 131.
                const uint16_t V = Word(Row + 2 * X);
                C = qRgba(((V >> 10) & 31) * 255 / 31, ((V >> 5) & 31) * 255 / 31, (V & 31) * 255 / 31, 255);
                break;
            }
            case 24: C = qRgba(Row[3 * X + 2], Row[3 * X + 1], Row[3 * X], 255); break;
            default:
                C = qRgba(Row[4 * X + 2], Row[4 * X + 1], Row[4 * X], Row[4 * X + 3]);
                // One pixel with alpha is enough to trust the channel for the whole image;
                // otherwise the mask decides.
                AnyAlpha = AnyAlpha || Row[4 * X + 3] != 0;
                break;
            }
            if (Index >= 0) {
                // An index past the colour table shows black.
                C = Index < FColorCount ? qRgba(Table[4 * Index + 2], Table[4 * Index + 1], Table[4 * Index], 255)
                                        : qRgba(0, 0, 0, 255);
            }
            Out[X] = C;
        }
    }
    // The AND mask decides transparency, except for 32-bit images that carry alpha. Without a
    // mask, a 32-bit image whose alpha is zero throughout has no transparency at all.
    if (!FHasMask) {
        if (!AnyAlpha)
            for (int Y = 0; Y < H; ++Y) {
                auto* Out = reinterpret_cast<QRgb*>(Image.scanLine(Y));
                for (int X = 0; X < W; ++X)
                    Out[X] |= 0xFF000000u;
            }
    } else if (Bits != 32 || !AnyAlpha) {
        const uint8_t* And = Data + FAndOffset;
        for (int Y = 0; Y < H; ++Y) {
            const uint8_t* Row = And + int64_t(H - 1 - Y) * AndStride;
            auto* Out = reinterpret_cast<QRgb*>(Image.scanLine(Y));
            for (int X = 0; X < W; ++X) {
                // A set bit means transparent. Clearing or setting the alpha byte leaves the
                // colour bits as they are.
                const bool Transparent = (Row[X >> 3] >> (7 - (X & 7))) & 1;
                Out[X] = Transparent ? (Out[X] & 0x00FFFFFFu) : (Out[X] | 0xFF000000u);
            }
        }
    }
    return Image;
}

// Counts the decoded pixels at 4 bytes each even before GetHandle makes them, so the loader's
// limit covers later decoding too.
int64_t TIconImage::MemoryCost() const
{
    return int64_t(FBits.size()) + FUnblendedBits.size() + int64_t(FImageWidth) * FImageHeight * 4;
}

QImage TIconImage::GetHandle()
{
    // The flag, not a null test, marks the work as done, so an image that fails to decode is not
    // tried again on each call.
    if (!FHandleMade) {
        FHandleMade = true;
        if (FValid)
            FHandle = FIsPng ? DecodePng() : DecodeBitmap();
    }
    return FHandle;
}

// The icon belongs to this object and dies with ReleaseHandle or Clear, so callers must not keep
// the pointer beyond that.
TAdvancedIcon* TIconImage::GetIcon()
{
    if (!FIcon) {
        if (FBits.isEmpty() || GetHandle().isNull())
            return nullptr;
        // The icon holds a single-image file of this entry.
        QByteArray File(22, '\0');
        auto* P = reinterpret_cast<uint8_t*>(File.data());
        // Type 1 and count 1 in the 6-byte header, the values TMultiIcon::LoadFromStream insists
        // on. With the 16-byte entry, the image data starts at 22.
        P[2] = 1;
        P[4] = 1;
        TIconDirEntry E = FEntry;
        E.dwImageOffset = 22;
        E.dwBytesInRes = uint32_t(FBits.size());
        std::memcpy(P + 6, &E, sizeof E);
        // The file is built from the unblended pixels, so it shows what the source held.
        QByteArray Data = FBits;
        if (!FUnblendedBits.isEmpty() && FExact)
            Data.replace(FHeaderSize, FUnblendedBits.size(), FUnblendedBits);
        File += Data;
        auto Icon = std::make_unique<TAdvancedIcon>();
        // FIcon is set after a successful load, so a failure leaves it empty and the next call
        // tries again.
        if (!Icon->LoadFromBytes(File))
            return nullptr;
        FIcon = std::move(Icon);
    }
    return FIcon.get();
}

void TIconImage::Assign(const TIconImage& Source)
{
    // Clear would otherwise wipe the source before it is read.
    if (&Source == this)
        return;
    Clear();
    // Must precede ParseImage, which needs the entry's size to decide FExact.
    FEntry = Source.FEntry;
    FUnblendedBits = Source.FUnblendedBits;
    if (!Source.FBits.isEmpty()) {
        // The copy parses the source's data as read, not as already blended.
        QByteArray Data = Source.FBits;
        if (!Source.FUnblendedBits.isEmpty() && Source.FExact)
            Data.replace(Source.FHeaderSize, Source.FUnblendedBits.size(), Source.FUnblendedBits);
        // Emptied so that ParseImage takes a fresh copy from the restored pixels and blends again.
        FUnblendedBits.clear();
        ParseImage(Data);
    }
}

std::unique_ptr<TIconImage> TIconImage::CreateCopy() const
{
    auto Copy = std::make_unique<TIconImage>();
    Copy->Assign(*this);
    return Copy;
}

std::unique_ptr<TIconImage> TFileIconImage::CreateCopy() const
{
    auto Copy = std::make_unique<TFileIconImage>();
    Copy->Assign(*this);
    return Copy;
}

// Drops what was derived from the data and keeps FBits, so GetHandle can decode again.
void TIconImage::ReleaseHandle()
{
    FHandle = QImage();
    FHandleMade = false;
    FIcon.reset();
}

void TIconImage::Clear()
{
    ReleaseHandle();
    FHeaderSize = FXorSize = FAndSize = 0;
    FXorOffset = FXorStride = FAndOffset = FColorCount = 0;
    FBits.clear();
    FUnblendedBits.clear();
    FValid = FExact = FHasMask = FIsPng = false;
    FImageWidth = FImageHeight = FHeaderBitCount = 0;
}

// ---------------------------------------------------------------------------------------------
// TIconImages, TMultiIcon

TIconImage* TIconImages::Items(int Index) const
{
    // An index out of range gives null; otherwise the list keeps ownership of the image.
    return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
}

int TIconImages::Add(std::unique_ptr<TIconImage> Image)
{
    FItems.push_back(std::move(Image));
    return Count() - 1;
}

void TIconImages::SetCapacity(int N)
{
    // Zero or less empties the list and frees its storage, while a positive N reserves room and
    // leaves the items alone.
    if (N <= 0) {
        FItems.clear();
        FItems.shrink_to_fit();
    } else {
        FItems.reserve(size_t(N));
    }
}

void TMultiIcon::Assign(const TMultiIcon& Source)
{
    if (&Source == this)
        return;
    // The copies are deep, so the two lists share no image objects afterwards.
    Clear();
    FImages.SetCapacity(Source.Images().Count());
    for (int I = 0; I < Source.Images().Count(); ++I)
        if (const TIconImage* Image = Source.Images().Items(I))
            FImages.Add(Image->CreateCopy());
}

bool TMultiIcon::LoadFromStream(TStream& Stream)
{
    Clear();
    uint8_t Header[6];
    if (Stream.Read(Header, 6) != 6)
        return false;
    const int Count = Word(Header + 4);
    if (Word(Header) != 0 || Word(Header + 2) != 1 || Count < 1 || Count > 256)
        return false;
    const int64_t Directory = Stream.Position();
    // The whole directory must lie in the stream before any entry is read.
    if (Directory + int64_t(Count) * 16 > Stream.Size())
        return false;
    // Entries may all point at the same data; each would hold its own copy.
    int64_t Total = 0;
    // A first pass adds up the declared sizes without loading anything: 256 entries naming the
    // same 1 MB block would need 256 MB.
    for (int I = 0; I < Count; ++I) {
        TIconDirEntry Entry;
        if (Stream.Read(&Entry, int32_t(sizeof Entry)) != int32_t(sizeof Entry))
            return false;
        Total += Entry.dwBytesInRes;
    }
    if (Total > MaxIconFileBytes)
        return false;
    Stream.SetPosition(Directory);
    FImages.SetCapacity(Count);
    // The second pass counts real cost, including the unblended copy and the decoded pixels, which
    // the declared sizes do not show.
    Total = 0;
    for (int I = 0; I < Count; ++I) {
        auto Image = std::make_unique<TFileIconImage>();
        // An entry that points outside the stream or cannot be read in full rejects the whole
        // file, and the images loaded so far are dropped.
        if (!Image->LoadFromStream(Stream)) {
            Clear();
            return false;
        }
        Total += Image->MemoryCost();
        if (Total > MaxIconFileBytes) {
            Clear();
            return false;
        }
        FImages.Add(std::move(Image));
    }
    return true;
}
