// SVG favicons: the whole input is the reply body. It is recognised, drawn at 16 x 16 through
// the SVG image plug-in and read back as the icon the page would show.
#include "controls/IconObjs.h"
#include "fuzz/FuzzSupport.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

namespace {

QGuiApplication* App = nullptr;

void TearDown()
{
    delete App;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    App = NewFuzzApplication<QGuiApplication>("svgicon");
    std::atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        IsSvgIcon(Bytes);
        const QByteArray Png = SvgIconToPng(Bytes, 16);
        if (Png.isEmpty())
            return;
        const QImage Picture = QImage::fromData(Png, "PNG");
        if (Picture.width() != 16 || Picture.height() != 16)
            FuzzFault("the drawn icon is not 16 x 16");
    });
    return 0;
}
