// SVG icons: which bytes are taken for an SVG file, the picture drawn from one (centred, its
// proportions kept, never larger than asked), and the files refused before the image plug-in
// sees them: too large, with entities, or naming a picture outside themselves.
#include "controls/IconObjs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

namespace {

QImage Drawn(const QByteArray& Svg, int Side = 16)
{
    const QByteArray Png = SvgIconToPng(Svg, Side);
    return Png.isEmpty() ? QImage() : QImage::fromData(Png, "PNG");
}

const char* const Square = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><rect width=\"8\" height=\"8\" fill=\"#0000ff\"/></svg>";

}  // namespace

TEST(IconSvgTest, SvgFilesAreKnownByTheirRootElement)
{
    const struct {
        const char* Bytes;
        bool Svg;
    } Cases[] = {
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", true},
        {"\xEF\xBB\xBF  <?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE svg>\n<svg>\n</svg>", true},
        {"<svg\n width=\"1\"></svg>", true},
        {"<svgx></svgx>", false},
        {"<html><body><svg></svg></body></html>", false},
        {"<?xml version=\"1.0\"?><!-- never closed <svg>", false},
        {"\x89PNG\r\n\x1a\n", false},
        {"", false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(IsSvgIcon(QByteArray(C.Bytes)), C.Svg) << C.Bytes;
}

TEST(IconSvgTest, PictureIsDrawnAtTheIconsSizeCentred)
{
    QImage I = Drawn(Square);
    ASSERT_FALSE(I.isNull());
    EXPECT_EQ(I.size(), QSize(16, 16));
    EXPECT_EQ(I.pixelColor(8, 8), QColor(0, 0, 255));
    // Twice as wide as high: a band across the middle, clear above and below.
    I = Drawn("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000000\" height=\"1000000\" viewBox=\"0 0 2 1\">"
              "<rect width=\"2\" height=\"1\" fill=\"#ff0000\"/></svg>");
    ASSERT_FALSE(I.isNull());
    EXPECT_EQ(I.size(), QSize(16, 16));
    EXPECT_EQ(I.pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(I.pixel(8, 1)), 0);
    EXPECT_EQ(qAlpha(I.pixel(8, 14)), 0);
    EXPECT_EQ(Drawn(Square, 32).size(), QSize(32, 32));
    EXPECT_TRUE(Drawn(Square, 0).isNull());
    EXPECT_TRUE(Drawn(Square, MaxIconSide + 1).isNull());
}

TEST(IconSvgTest, RefusedFiles)
{
    // A picture file beside the test: the plug-in would read it from the disk if it were let.
    QTemporaryDir Dir;
    QImage Red(8, 8, QImage::Format_RGB32);
    Red.fill(Qt::red);
    const QString File = Dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(Red.save(File));
    const QByteArray Outside = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                               "width=\"8\" height=\"8\"><image xlink:href=\"" + File.toUtf8() + "\" width=\"8\" height=\"8\"/></svg>";
    const struct {
        const char* Why;
        QByteArray Bytes;
    } Cases[] = {
        {"a picture on the disk", Outside},
        {"the same with a prefix", QByteArray(Outside).replace("<image", "<svg:image")},
        {"a device", "<svg xmlns=\"http://www.w3.org/2000/svg\"><image href='/dev/zero' width='8' height='8'/></svg>"},
        {"entities", "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"<rect width='8' height='8'/>\">]>"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\">&a;</svg>"},
        {"larger than an icon may be", QByteArray(Square).replace("</svg>", QByteArray("<!--" + QByteArray(MaxIconImageBytes, 'x') + "--></svg>"))},
        {"cut short", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width="},
        {"no SVG", "<html><body>x</body></html>"},
    };
    for (const auto& C : Cases)
        EXPECT_TRUE(SvgIconToPng(C.Bytes, 16).isEmpty()) << C.Why;
    // A picture inside the file itself is drawn.
    QByteArray Png;
    {
        QBuffer B(&Png);
        B.open(QIODevice::WriteOnly);
        Red.save(&B, "PNG");
    }
    const QImage I = Drawn("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" "
                           "height=\"8\"><image xlink:href=\"data:image/png;base64," + Png.toBase64() + "\" width=\"8\" height=\"8\"/></svg>");
    ASSERT_FALSE(I.isNull());
    EXPECT_EQ(I.pixelColor(8, 8), QColor(255, 0, 0));
}
