// Icon files: decoding against Qt's own ico reader, image choice, the rebuilt single-image icon,
// colour reduction, blending, and a table of broken and hostile files that must be refused.
#include "controls/IconObjs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <cstring>

namespace {

QByteArray ReadFixture(const char* Name)
{
    QFile F(QStringLiteral(WLX_FIXTURES "/icons/") + QLatin1String(Name));
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
    return F.readAll();
}

void PutWord(QByteArray& B, uint16_t V) { B.append(char(V & 0xFF)).append(char(V >> 8)); }
void PutDWord(QByteArray& B, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.append(char((V >> (8 * I)) & 0xFF));
}
void SetDWord(QByteArray& B, int At, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + I] = char((V >> (8 * I)) & 0xFF);
}
uint32_t GetDWord(const QByteArray& B, int At) { return qFromLittleEndian<uint32_t>(B.constData() + At); }
uint16_t GetWord(const QByteArray& B, int At) { return qFromLittleEndian<uint16_t>(B.constData() + At); }

// A bitmap image of one flat colour (B, G, R given as a QRgb); 32-bit pixels get alpha A.
QByteArray BmpImage(int W, int H, int Bits, QRgb C = qRgb(200, 100, 50), int A = 255)
{
    QByteArray B;
    const int Colors = Bits <= 8 ? (1 << Bits) : 0;
    const int Stride = ((W * Bits + 31) / 32) * 4;
    const int MaskStride = ((W + 31) / 32) * 4;
    PutDWord(B, 40);
    PutDWord(B, uint32_t(W));
    PutDWord(B, uint32_t(2 * H));
    PutWord(B, 1);
    PutWord(B, uint16_t(Bits));
    PutDWord(B, 0);
    PutDWord(B, uint32_t((Stride + MaskStride) * H));
    for (int I = 0; I < 4; ++I)
        PutDWord(B, 0);
    for (int I = 0; I < Colors; ++I)
        PutDWord(B, I == 0 ? (C & 0xFFFFFF) : 0);  // index 0 is the colour
    for (int Y = 0; Y < H; ++Y) {
        QByteArray Row(Stride, '\0');
        for (int X = 0; X < W && Bits >= 16; ++X) {
            if (Bits == 24) {
                Row[3 * X] = char(qBlue(C));
                Row[3 * X + 1] = char(qGreen(C));
                Row[3 * X + 2] = char(qRed(C));
            } else if (Bits == 32) {
                Row[4 * X] = char(qBlue(C));
                Row[4 * X + 1] = char(qGreen(C));
                Row[4 * X + 2] = char(qRed(C));
                Row[4 * X + 3] = char(A);
            }
        }
        B += Row;
    }
    B += QByteArray(MaskStride * H, '\0');
    return B;
}

struct TEntrySpec {
    int W, H, Bits;
    QByteArray Data;
};

QByteArray Ico(const std::vector<TEntrySpec>& Entries)
{
    QByteArray B;
    PutWord(B, 0);
    PutWord(B, 1);
    PutWord(B, uint16_t(Entries.size()));
    uint32_t Offset = uint32_t(6 + 16 * Entries.size());
    for (const TEntrySpec& E : Entries) {
        B.append(char(E.W & 0xFF)).append(char(E.H & 0xFF)).append('\0').append('\0');
        PutWord(B, 1);
        PutWord(B, uint16_t(E.Bits));
        PutDWord(B, uint32_t(E.Data.size()));
        PutDWord(B, Offset);
        Offset += uint32_t(E.Data.size());
    }
    for (const TEntrySpec& E : Entries)
        B += E.Data;
    return B;
}

QByteArray OneBmp(int W, int H, int Bits) { return Ico({{W, H, Bits, BmpImage(W, H, Bits)}}); }

bool Load(const QByteArray& Bytes, TAdvancedIcon& Icon, bool Reduce = false, int Size = 16)
{
    TMemoryStream S(Bytes);
    return LoadIconFromStream(S, Size, Size, Icon, Reduce);
}

// Qt's ico reader, image Index of the file.
QImage QtIcoImage(const QByteArray& Bytes, int Index)
{
    QBuffer Buf;
    Buf.setData(Bytes);
    Buf.open(QIODevice::ReadOnly);
    QImageReader R(&Buf, "ico");
    if (!R.jumpToImage(Index))
        return QImage();
    return R.read().convertToFormat(QImage::Format_ARGB32);
}

// Equal pictures: same size and the same premultiplied pixels (Qt's reader gives premultiplied
// images, so partly transparent pixels are compared as Qt stores them). Qt's reader does not
// apply the AND mask of 24-bit images; for those only the colours are compared, and the caller
// checks transparency itself.
::testing::AssertionResult SamePicture(const QImage& A, const QImage& B, bool ColoursOnly = false)
{
    if (A.size() != B.size())
        return ::testing::AssertionFailure() << "sizes " << A.width() << "x" << A.height() << " and "
                                             << B.width() << "x" << B.height();
    const QImage PA = A.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage PB = B.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const QRgb P = PA.pixel(X, Y), Q = PB.pixel(X, Y);
            const bool Same = ColoursOnly ? (qAlpha(P) == 0 || qAlpha(Q) == 0 || (P & 0xFFFFFF) == (Q & 0xFFFFFF))
                                          : P == Q;
            if (!Same)
                return ::testing::AssertionFailure()
                       << "pixel (" << X << "," << Y << ") " << std::hex << P << " vs " << Q;
        }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(IconObjs, EveryKindOfEntryDecodesAsQtReadsIt)
{
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("ico"));
    const QByteArray Bytes = ReadFixture("multi.ico");
    TMemoryStream S(Bytes);
    TMultiIcon Icons;
    ASSERT_TRUE(Icons.LoadFromStream(S));
    ASSERT_EQ(Icons.Images().Count(), 7);
    const int Sizes[7] = {16, 16, 16, 32, 32, 48, 20};
    for (int I = 0; I < Icons.Images().Count(); ++I) {
        SCOPED_TRACE(I);
        TIconImage* Image = Icons.Images().Items(I);
        ASSERT_TRUE(Image->Valid());
        EXPECT_EQ(Image->ImageWidth(), Sizes[I]);
        const QImage Mine = Image->GetHandle();
        ASSERT_FALSE(Mine.isNull());
        const QImage Theirs = QtIcoImage(Bytes, I);
        if (Image->IsPng() && Theirs.isNull()) {
            // Qt's reader may not read PNG entries; compare with the PNG itself.
            QImage Png;
            ASSERT_TRUE(Png.loadFromData(Image->Bits(), "png"));
            EXPECT_TRUE(SamePicture(Mine, Png.convertToFormat(QImage::Format_ARGB32)));
            continue;
        }
        EXPECT_TRUE(SamePicture(Mine, Theirs, Image->HeaderBitCount() == 24));
        // Every fixture has a transparent top-left corner in its mask or alpha.
        EXPECT_EQ(qAlpha(Mine.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(Mine.pixel(Mine.width() - 1, Mine.height() - 1)), 255);
    }
}

TEST(IconObjs, ImageChoiceBySizeThenDepth)
{
    struct TCase {
        const char* Name;
        std::vector<std::tuple<int, int, int>> Images;  // w, h, entry bits
        int Expected;
    };
    const TCase Cases[] = {
        {"nearer shallow beats larger deeper", {{16, 16, 4}, {32, 32, 32}}, 0},
        {"nearer but shallower is passed over", {{32, 32, 32}, {16, 16, 8}}, 0},
        {"32-bit of equal size is kept", {{16, 16, 8}, {16, 16, 32}}, 1},
        {"later equal wins", {{16, 16, 8}, {16, 16, 8}}, 1},
        {"bit count 0 counts as 24", {{16, 16, 0}, {16, 16, 8}}, 0},
        {"signed differences add before abs", {{8, 24, 8}, {16, 16, 4}}, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<TEntrySpec> Entries;
        for (auto [W, H, Bits] : C.Images)
            Entries.push_back({W, H, Bits, BmpImage(W, H, Bits == 0 ? 24 : Bits)});
        TMemoryStream S(Ico(Entries));
        TMultiIcon Icons;
        ASSERT_TRUE(Icons.LoadFromStream(S));
        EXPECT_EQ(ChooseIconImage(Icons, 16, 16), C.Expected);
    }
}

TEST(IconObjs, RebuiltIconHasTheSingleImageLayout)
{
    struct TCase {
        const char* Name;
        QByteArray File;
        bool Reduce;
        int Bits;
    };
    const QByteArray Multi = ReadFixture("multi.ico");
    const TCase Cases[] = {
        {"4-bit", OneBmp(16, 16, 4), false, 4},
        {"8-bit", OneBmp(16, 16, 8), false, 8},
        {"1-bit", OneBmp(16, 16, 1), false, 1},
        {"24-bit scaled from 32", OneBmp(32, 32, 24), false, 24},
        {"multi-size file", Multi, false, 8},
        {"png entry", ReadFixture("png32.ico"), false, 24},
        {"reduced one colour", OneBmp(16, 16, 24), true, 4},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TAdvancedIcon Icon;
        ASSERT_TRUE(Load(C.File, Icon, C.Reduce));
        const QByteArray& B = Icon.Bytes();
        ASSERT_GE(B.size(), 62);
        EXPECT_EQ(GetWord(B, 0), 0);
        EXPECT_EQ(GetWord(B, 2), 1);
        EXPECT_EQ(GetWord(B, 4), 1);
        EXPECT_EQ(uint8_t(B[6]), 16);
        EXPECT_EQ(uint8_t(B[7]), 16);
        EXPECT_EQ(uint8_t(B[8]), C.Bits == 4 ? 16 : 0);
        EXPECT_EQ(GetWord(B, 10), 1);
        EXPECT_EQ(GetWord(B, 12), C.Bits);
        EXPECT_EQ(GetDWord(B, 14), uint32_t(B.size() - 22));
        EXPECT_EQ(GetDWord(B, 18), 22u);
        EXPECT_EQ(GetDWord(B, 22), 40u);
        EXPECT_EQ(GetDWord(B, 26), 16u);
        EXPECT_EQ(GetDWord(B, 30), 32u);  // height doubled
        EXPECT_EQ(GetWord(B, 36), C.Bits);
        const int Table = C.Bits <= 8 ? 4 << C.Bits : 0;
        EXPECT_EQ(GetDWord(B, 42), uint32_t(B.size() - 62 - Table));
        EXPECT_EQ(GetDWord(B, 46), 0u);
        EXPECT_EQ(GetDWord(B, 50), 0u);
        EXPECT_EQ(Icon.Width(), 16);
        EXPECT_EQ(Icon.Height(), 16);
        // Qt reads the result as we do.
        EXPECT_TRUE(SamePicture(Icon.Image(), QtIcoImage(B, 0), C.Bits == 24));
    }
}

TEST(IconObjs, RebuiltIconKeepsColoursAndTransparency)
{
    // 24-bit: white opaque pixels stay white, the transparent corner becomes black + mask.
    QByteArray File = ReadFixture("multi.ico");
    TAdvancedIcon Icon;
    ASSERT_TRUE(Load(OneBmp(16, 16, 24), Icon));
    EXPECT_EQ(Icon.Image().pixel(5, 5), qRgb(200, 100, 50));

    QByteArray White = OneBmp(16, 16, 24);
    for (int I = 62; I < 62 + 16 * 16 * 3; ++I)
        White[I] = char(0xFF);
    // Mask the top-left pixel (the last mask row, stored bottom-up).
    White[White.size() - 4] = char(0x80);
    ASSERT_TRUE(Load(White, Icon));
    EXPECT_EQ(Icon.Image().pixel(8, 8), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(Icon.Image().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(Icon.Image().pixel(1, 0)), 255);
    // The transparent pixel is written black in the colour area (last row, first pixel).
    const QByteArray& B = Icon.Bytes();
    const int LastRow = 62 + 15 * 48;
    EXPECT_EQ(B.mid(LastRow, 3), QByteArray(3, '\0'));
    EXPECT_EQ(B.mid(LastRow + 3, 3), QByteArray(3, char(0xFF)));

    // A PNG entry: alpha 0 transparent, partial alpha blended against the window colour.
    ASSERT_TRUE(Load(ReadFixture("png32.ico"), Icon));
    EXPECT_EQ(qAlpha(Icon.Image().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(Icon.Image().pixel(12, 3)), 255);
}

TEST(IconObjs, ReduceColorsByCount)
{
    // Many colours stay 24-bit; ten become a 4-bit palette; 100 an 8-bit one; 1-bit stays.
    auto Make = [](int Colors, int Side = 16) {
        QImage I(Side, Side, QImage::Format_RGB32);
        for (int Y = 0; Y < Side; ++Y)
            for (int X = 0; X < Side; ++X)
                I.setPixel(X, Y, qRgb((Y * Side + X) % Colors, (Y * Side + X) / 256, 0));
        return TIconBitmap{I, 24};
    };
    TIconBitmap Many = Make(257, 32);
    ReduceColors(Many);
    EXPECT_EQ(Many.PixelBits, 24);

    TIconBitmap Ten = Make(10);
    ReduceColors(Ten);
    EXPECT_EQ(Ten.PixelBits, 4);
    EXPECT_LE(Ten.Image.colorCount(), 16);
    EXPECT_EQ(Ten.Image.pixel(7, 0), qRgb(7, 0, 0));

    TIconBitmap Hundred = Make(100);
    ReduceColors(Hundred);
    EXPECT_EQ(Hundred.PixelBits, 8);
    EXPECT_EQ(Hundred.Image.pixel(3, 5), qRgb((5 * 16 + 3) % 100, 0, 0));

    // Reduce through the whole path: a 24-bit favicon with 10 colours gives a 4-bit icon.
    QByteArray File = OneBmp(16, 16, 24);
    for (int X = 0; X < 10; ++X)
        File[62 + 3 * X] = char(X * 20);
    TAdvancedIcon Icon;
    ASSERT_TRUE(Load(File, Icon, true));
    EXPECT_EQ(GetWord(Icon.Bytes(), 12), 4);
    ASSERT_TRUE(Load(File, Icon, false));
    EXPECT_EQ(GetWord(Icon.Bytes(), 12), 24);
}

TEST(IconObjs, BlendAlphaAgainstTheWindowColour)
{
    struct TCase {
        int A;
    };
    const TCase Cases[] = {{0}, {255}, {128}, {1}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.A);
        TMemoryStream S(Ico({{4, 4, 32, BmpImage(4, 4, 32, qRgb(200, 100, 50), C.A)}}));
        TMultiIcon Icons;
        ASSERT_TRUE(Icons.LoadFromStream(S));
        TIconImage* Image = Icons.Images().Items(0);
        // Parsing blended against clWindow; blend the untouched copy against white to pin it.
        ASSERT_NE(Image->XorBits(), nullptr);
        ASSERT_EQ(Image->UnblendedBits().size(), 64);
        TIconImage Copy;
        Copy.Assign(*Image);
        EXPECT_EQ(Copy.UnblendedBits(), Image->UnblendedBits());
        const uint8_t* Px = Copy.XorBits();
        const TColor W = ColorToRGB(clWindow);
        auto Expect = [&](int Ch, int Bg) { return C.A == 0 ? 0 : (Ch * C.A + Bg * (255 - C.A) + 127) / 255; };
        EXPECT_EQ(Px[2], Expect(200, int(W & 0xFF)));
        EXPECT_EQ(Px[1], Expect(100, int((W >> 8) & 0xFF)));
        EXPECT_EQ(Px[0], Expect(50, int((W >> 16) & 0xFF)));
        EXPECT_EQ(Px[3], C.A);
        // The picture keeps the real alpha; an image without any alpha takes its AND mask (clear
        // here, so opaque).
        EXPECT_EQ(qAlpha(Image->GetHandle().pixel(1, 1)), C.A == 0 ? 255 : C.A);
    }
}

TEST(IconObjs, BrokenAndHostileFilesAreRefused)
{
    const QByteArray Good = OneBmp(16, 16, 8);
    auto With = [&Good](auto Change) {
        QByteArray B = Good;
        Change(B);
        return B;
    };
    auto SetBi = [](int Field, uint32_t V) { return [Field, V](QByteArray& B) { SetDWord(B, 22 + Field, V); }; };
    QByteArray Png = ReadFixture("png32.ico");
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    const TCase Cases[] = {
        {"empty", QByteArray()},
        {"header only", Good.left(6)},
        {"cut in the directory", Good.left(14)},
        {"cut in the image", Good.left(Good.size() - 1)},
        {"cut in the bitmap header", Good.left(22 + 20)},
        {"reserved word", With([](QByteArray& B) { B[0] = 1; })},
        {"type 2 (cursor)", With([](QByteArray& B) { B[2] = 2; })},
        {"count 0", With([](QByteArray& B) { B[4] = 0; })},
        {"count 300", With([](QByteArray& B) { B[4] = char(300 & 0xFF); B[5] = char(300 >> 8); })},
        {"count past the directory", With([](QByteArray& B) { B[4] = 40; })},
        {"offset past the end", With([&](QByteArray& B) { SetDWord(B, 18, uint32_t(B.size())); })},
        {"offset wraps", With([](QByteArray& B) { SetDWord(B, 18, 0xFFFFFFF0u); })},
        {"size 4 GiB", With([](QByteArray& B) { SetDWord(B, 14, 0xFFFFFFFFu); })},
        {"size past the end", With([](QByteArray& B) { SetDWord(B, 14, GetDWord(B, 14) + 1); })},
        {"size below a header", With([](QByteArray& B) { SetDWord(B, 14, 39); })},
        {"biSize 12", With(SetBi(0, 12))},
        {"biSize past the data", With(SetBi(0, 0x7FFFFFFF))},
        {"width 0", With(SetBi(4, 0))},
        {"0 x 0", With([](QByteArray& B) { SetDWord(B, 26, 0); SetDWord(B, 30, 0); })},
        {"width 65535", With(SetBi(4, 65535))},
        {"65535 x 65535", With([](QByteArray& B) { SetDWord(B, 26, 65535); SetDWord(B, 30, 131070); })},
        {"width 257", With(SetBi(4, 257))},
        {"negative width", With(SetBi(4, 0xFFFFFFF0u))},
        {"negative height", With(SetBi(8, uint32_t(-32)))},
        {"height 1 (no rows)", With(SetBi(8, 1))},
        {"height past the data", With(SetBi(8, 64))},
        {"bit count 7", With([](QByteArray& B) { B[22 + 14] = 7; })},
        {"RLE compression", With(SetBi(16, 1))},
        {"colour table of 2^32 entries", With(SetBi(32, 0xFFFFFFFFu))},
        {"colour table past the data", With(SetBi(32, 256 + 200))},
        {"png without IHDR", With([&](QByteArray& B) { B.replace(22, 8, QByteArray("\x89PNG\r\n\x1a\n", 8)); })},
        {"png 0 x 0", [&] { QByteArray B = Png; SetDWord(B, 22 + 16, 0); return B; }()},
        {"png 65535 wide", [&] { QByteArray B = Png; B[22 + 16] = 0; B[22 + 17] = 0; B[22 + 18] = char(0xFF); B[22 + 19] = char(0xFF); return B; }()},
        {"png with broken data", [&] { QByteArray B = Png; for (int I = 22 + 40; I < B.size() - 12; ++I) B[I] = char(I * 7); return B; }()},
        {"png cut short", [&] { QByteArray B = Png.left(Png.size() - 20); SetDWord(B, 14, uint32_t(B.size() - 22)); return B; }()},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TAdvancedIcon Icon;
        ASSERT_TRUE(Load(Good, Icon));
        const QByteArray Before = Icon.Bytes();
        bool Result = true;
        EXPECT_NO_THROW(Result = Load(C.Bytes, Icon));
        EXPECT_FALSE(Result);
        EXPECT_EQ(Icon.Bytes(), Before);
        TAdvancedIcon Direct;
        EXPECT_FALSE(Direct.LoadFromBytes(C.Bytes));
        EXPECT_TRUE(Direct.Empty());
    }
    // One sound image among broken ones: a file with a bad entry is refused whole.
    QByteArray Two = Ico({{16, 16, 8, BmpImage(16, 16, 8)}, {16, 16, 8, BmpImage(16, 16, 8)}});
    SetDWord(Two, 6 + 16 + 12, 0xFFFFFF00u);
    TAdvancedIcon Icon;
    EXPECT_FALSE(Load(Two, Icon));
    // A 256 x 256 image (width byte 0) is the largest taken.
    EXPECT_TRUE(Load(OneBmp(256, 256, 32), Icon));
    EXPECT_EQ(Icon.Width(), 16);
}

TEST(IconObjs, MultiIconAssignCopiesEveryImage)
{
    TMemoryStream S(ReadFixture("multi.ico"));
    TMultiIcon Icons;
    ASSERT_TRUE(Icons.LoadFromStream(S));
    TMultiIcon Copy;
    Copy.Assign(Icons);
    ASSERT_EQ(Copy.Images().Count(), Icons.Images().Count());
    for (int I = 0; I < Copy.Images().Count(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_NE(dynamic_cast<TFileIconImage*>(Copy.Images().Items(I)), nullptr);
        EXPECT_EQ(Copy.Images().Items(I)->Bits(), Icons.Images().Items(I)->Bits());
        EXPECT_TRUE(SamePicture(Copy.Images().Items(I)->GetHandle(), Icons.Images().Items(I)->GetHandle()));
        TAdvancedIcon* Icon = Copy.Images().Items(I)->GetIcon();
        ASSERT_NE(Icon, nullptr);
        EXPECT_TRUE(SamePicture(Icon->Image(), Icons.Images().Items(I)->GetHandle()));
    }
}

namespace {

// A 32-bit image without its AND mask: colour rows only. The left half is opaque, the right
// half transparent, the middle column half transparent.
QByteArray MasklessImage(int W, int H, bool WithAlpha)
{
    QByteArray B = BmpImage(W, H, 32);
    B.truncate(40 + W * H * 4);
    SetDWord(B, 20, uint32_t(W * H * 4));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B[40 + (Y * W + X) * 4 + 3] = char(!WithAlpha ? 0 : X < W / 2 ? 255 : X == W / 2 ? 128 : 0);
    return B;
}

// An icon file of Count entries that all point at the one copy of Data.
QByteArray SharedEntries(int Count, int W, int H, int Bits, const QByteArray& Data)
{
    QByteArray B;
    PutWord(B, 0);
    PutWord(B, 1);
    PutWord(B, uint16_t(Count));
    for (int I = 0; I < Count; ++I) {
        B.append(char(W & 0xFF)).append(char(H & 0xFF)).append('\0').append('\0');
        PutWord(B, 1);
        PutWord(B, uint16_t(Bits));
        PutDWord(B, uint32_t(Data.size()));
        PutDWord(B, uint32_t(6 + 16 * Count));
    }
    return B + Data;
}

QByteArray Png256()
{
    QImage I(256, 256, QImage::Format_ARGB32);
    I.fill(qRgba(10, 20, 30, 255));
    QByteArray Bytes;
    QBuffer Buf(&Bytes);
    Buf.open(QIODevice::WriteOnly);
    I.save(&Buf, "PNG");
    return Bytes;
}

}  // namespace

// Favicons written with 32-bit entries and no AND mask are read as Qt reads them, their alpha
// being their transparency; an entry of fewer bits without its mask is still refused.
TEST(IconObjs, ThirtyTwoBitEntriesWithoutMaskUseTheirAlpha)
{
    for (const int Side : {16, 32}) {
        SCOPED_TRACE(Side);
        const QByteArray Bytes = Ico({{Side, Side, 32, MasklessImage(Side, Side, true)}});
        TMemoryStream S(Bytes);
        TMultiIcon Icons;
        ASSERT_TRUE(Icons.LoadFromStream(S));
        TIconImage* Image = Icons.Images().Items(0);
        ASSERT_TRUE(Image->Valid());
        EXPECT_FALSE(Image->HasMask());
        const QImage Mine = Image->GetHandle();
        ASSERT_FALSE(Mine.isNull());
        const QImage Theirs = QtIcoImage(Bytes, 0);
        ASSERT_FALSE(Theirs.isNull());
        EXPECT_TRUE(SamePicture(Mine, Theirs));
        EXPECT_EQ(qAlpha(Mine.pixel(0, 0)), 255);
        EXPECT_EQ(qAlpha(Mine.pixel(Side - 1, 0)), 0);

        TAdvancedIcon Icon;
        ASSERT_TRUE(Load(Bytes, Icon));
        EXPECT_EQ(qAlpha(Icon.Image().pixel(0, 0)), 255);
        EXPECT_EQ(qAlpha(Icon.Image().pixel(15, 15)), 0);
    }
    // No alpha and no mask: nothing says a pixel is transparent.
    TAdvancedIcon Icon;
    ASSERT_TRUE(Load(Ico({{16, 16, 32, MasklessImage(16, 16, false)}}), Icon));
    EXPECT_EQ(qAlpha(Icon.Image().pixel(15, 15)), 255);
    // A 24-bit or 8-bit image cut before its mask stays refused.
    for (const int Bits : {24, 8}) {
        QByteArray Data = BmpImage(16, 16, Bits);
        Data.chop(4 * 16);
        EXPECT_FALSE(Load(Ico({{16, 16, Bits, Data}}), Icon)) << Bits;
    }
}

// Entries that share their data each hold a copy: the file's images together stay within their
// memory bound, however many entries point at the same bytes. An honest icon of every size and
// several depths is far within it.
TEST(IconObjs, SharedEntryDataIsBoundedForTheWholeFile)
{
    QByteArray Large = BmpImage(256, 256, 32);
    Large.append(QByteArray(int(MaxIconImageBytes) - Large.size(), '\0'));
    const QByteArray Png = Png256();
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Taken;
    } Cases[] = {
        {"256 entries at one 1 MiB image", SharedEntries(256, 0, 0, 32, Large), false},
        {"5 entries at one 1 MiB image", SharedEntries(5, 0, 0, 32, Large), false},
        {"3 entries at one 1 MiB image", SharedEntries(3, 0, 0, 32, Large), true},
        {"256 entries at one 256 x 256 PNG", SharedEntries(256, 0, 0, 32, Png), false},
        {"8 entries at one 256 x 256 PNG", SharedEntries(8, 0, 0, 32, Png), true},
        {"every size at 32, 8 and 4 bits", [] {
             std::vector<TEntrySpec> All;
             for (const int Side : {16, 24, 32, 48, 64, 128, 256})
                 for (const int Bits : {32, 8, 4})
                     All.push_back({Side, Side, Bits, BmpImage(Side, Side, Bits)});
             return Ico(All);
         }(), true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryStream S(C.Bytes);
        TMultiIcon Icons;
        EXPECT_EQ(Icons.LoadFromStream(S), C.Taken);
        int64_t Held = 0;
        for (int I = 0; I < Icons.Images().Count(); ++I) {
            Icons.Images().Items(I)->GetHandle();
            Held += Icons.Images().Items(I)->MemoryCost();
        }
        EXPECT_LE(Held, MaxIconFileBytes);
        TAdvancedIcon Icon;
        EXPECT_EQ(Load(C.Bytes, Icon), C.Taken);
    }
}
