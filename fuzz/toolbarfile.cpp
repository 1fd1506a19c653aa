// Toolbar.ini and shared presets: the bytes are read as an ini tree (as a file without a
// byte-order mark and as the body of a UTF-16LE file) and loaded into a main window with a
// main menu, a standard toolbar and a launcher menu. Whatever loads must save, and what is saved
// must load into a fresh window with the same toolbars and items.
#include "controls/TBXToolbarCustomizer.h"
#include "Common/IniTrees.h"
#include "RUV/RuvClasses.h"
#include "fuzz/FuzzSupport.h"
#include "support/ToolbarFixture.h"

#include <QApplication>
#include <cstdlib>

namespace {

std::unique_ptr<TIniTree> ReadTree(const QByteArray& Bytes)
{
    auto Tree = TCustomTree::New<TIniTree>();
    Tree->MergeOnLoad = false;
    TMemoryStream M(Bytes);
    Tree->LoadFromStream(&M);
    return Tree;
}

QStringList Arrangement(TToolbarFixture& F)
{
    QStringList R;
    for (QToolBar* T : GetCustomizableToolbars(F.Form.get()))
        R << T->windowTitle() + QStringLiteral(": ") + ItemCaptions(T).join(u'|');
    return R;
}

void LoadAndRoundTrip(const QByteArray& Bytes)
{
    auto Tree = ReadTree(Bytes);
    TToolbarFixture F;
    LoadToolbarsFromTree(F.Arrangement(), Tree.get());
    QByteArray Saved;
    try {
        Saved = F.Save();
    } catch (const Exception& E) {
        FuzzFault(qPrintable(QStringLiteral("a loaded arrangement does not save: ") + E.Message()));
    }
    TToolbarFixture G;
    try {
        G.Load(Saved);
    } catch (const Exception& E) {
        FuzzFault(qPrintable(QStringLiteral("a saved arrangement does not load: ") + E.Message()));
    }
    if (Arrangement(G) != Arrangement(F))
        FuzzFault("a saved arrangement reads back differently");
}

} // namespace

QApplication* App = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    App = NewFuzzApplication<QApplication>("toolbarfile");
    // One window first, so that the font and style globals exist before the exit handler is
    // registered: exit handlers run in reverse order, so the application then goes before them,
    // as it does when a program returns from main.
    TToolbarFixture Warm;
    Warm.Save();
    std::atexit([] {
        delete App;
        App = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] { LoadAndRoundTrip(Bytes); });
    FuzzRun([&] { LoadAndRoundTrip(QByteArray("\xFF\xFE", 2) + Bytes); });
    return 0;
}
