// Image strips of themes: the input is the picture file (any format the image reader knows),
// cut into the square cells of an image list. Refusals are the library's exceptions; the cells'
// count and pixels stay within the strip limits.
#include "RUV/RuvImages.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QGuiApplication* App = nullptr;
QTemporaryDir* Work = nullptr;

void TearDown()
{
    delete Work;
    delete App;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    App = NewFuzzApplication<QGuiApplication>("imagestrip");
    Work = new QTemporaryDir();
    std::atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString Path = Work->filePath(QStringLiteral("strip"));
    {
        QFile F(Path);
        if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
            FuzzFault("cannot write the strip file");
        F.write(FuzzBytes(Data, Size));
    }
    TImageList List;
    FuzzRun([&] { LoadImageStrip(List, Path, clNone); });
    if (List.Count() > MaxImageStripCells
        || int64_t(List.Count()) * List.Width() * List.Height() > MaxImageStripPixels)
        FuzzFault("strip beyond its limits");
    return 0;
}
