// Theme files: the input is theme.ini, applied by the theme manager to loose controls, with a
// theme folder that holds a picture, a text that is no picture and a link that leads out of it.
#include "controls/FlatSpdBtns.h"
#include "controls/FlatTabs.h"
#include "controls/GaugePlus.h"
#include "controls/RuvStatusBar.h"
#include "controls/altSplitter.h"
#include "RUV/RuvClasses.h"
#include "themes/LocalThemes.h"
#include "fuzz/FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Applies each input as a theme to one set of loose controls that stands in for the main window.
// LLVMFuzzerInitialize builds the folders and the targets once; each input then gets its own
// manager but the same targets, so what one theme changed is still there for the next. Several
// target pointers share a single control, which is therefore themed in more than one role.
class TFuzzTargets : public TThemeTargets {
public:
    explicit TFuzzTargets(const QString& Root) : FRoot(Root)
    {
        imgsMain = &Main;
        imgsMainDisabled = &Main;
        panelBrowser = &Panel;
        tabsBrowser = &Tabs;
        tabsSideBar = &Tabs;
        pagesSideBar = &Pages;
        imgsSideBar = &Images;
        SideBarCaptionResources = &Caption;
        TabControlButtons = {&Button, &Button, &Button, &Button};
        SideBarCaptionButtons = TabControlButtons;
        Splitter1 = &Splitter;
        stbarMain = &Bar;
        for (int I = 0; I < 15; ++I)
            Bar.Panels().Add();
        imgsStatusBar = imgsStatusBarDisabled = imgsBookmark = imgsBookmarkHot = &Images;
        ProgressBar = &Gauge;
        vtGroups = vtBrowsers = vtHistory = vtRecentry = vtSearchResult = vtBookmark = &Tree;
    }
    QString ThemeFolder() const override { return FRoot + QStringLiteral("/theme/"); }
    QString ProgramFolder() const override { return FRoot + QStringLiteral("/prog/"); }
    // A reported error is dropped, so a theme with bad entries does not end the run here.
    void ShowThemeError(const QString&, const QString&) override {}

    // Images must stay declared before Tree, whose initializer takes its address; on destruction
    // the tree then goes first.
    TImageList Main, Images;
    QWidget Panel;
    TFlatTabControl Tabs;
    TFlatPageControl Pages;
    TSideBarCaptionResources Caption;
    TFlatSpeedButton Button;
    TaltSplitter Splitter{alLeft};
    TRuvStatusBar Bar;
    TGaugePlus Gauge;
    TThemeTree Tree{nullptr, &Images};

private:
    QString FRoot;
};

QApplication* App = nullptr;
QTemporaryDir* Work = nullptr;
TFuzzTargets* Targets = nullptr;

// The controls and the application go before the process ends (fonts hold memory until then).
void TearDown()
{
    // The targets hold widgets, which must be destroyed while the application still exists, so App
    // goes last.
    delete Targets;
    delete Work;
    delete App;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    App = NewFuzzApplication<QApplication>("themefile");
    Work = new QTemporaryDir();
    QDir(Work->path()).mkpath(QStringLiteral("theme/sub"));
    QDir(Work->path()).mkpath(QStringLiteral("prog/default"));
    QImage Strip(48, 16, QImage::Format_RGB32);
    Strip.fill(Qt::magenta);
    Strip.save(Work->filePath(QStringLiteral("theme/a.bmp")), "BMP");
    Strip.save(Work->filePath(QStringLiteral("theme/sub/b.png")), "PNG");
    Strip.save(Work->filePath(QStringLiteral("prog/default/main.bmp")), "BMP");
    QFile Text(Work->filePath(QStringLiteral("theme/text.bmp")));
    if (Text.open(QIODevice::WriteOnly))
        Text.write("no picture");
    // The link points at a real picture, so only its place outside the theme folder sets it apart
    // from a.bmp.
    QFile::link(Work->filePath(QStringLiteral("prog/default/main.bmp")), Work->filePath(QStringLiteral("theme/out.bmp")));
    Targets = new TFuzzTargets(Work->path());
    // Registered after the application is made, so TearDown runs before the exit destructors of
    // statics set up earlier.
    std::atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        TWendlarixThemeManager Manager(*Targets);
        TMemoryStream Stream(Bytes);
        Manager.ApplyStream(&Stream);
    });
    // Checked after a refused theme too: the tree outlives the input, and an update left open
    // would carry over into the following ones.
    if (Targets->Tree.UpdateCount() != 0)
        FuzzFault("a tree update was left open");
    return 0;
}
