// Stored column layouts of tree views: the input is one header state as headers.dat keeps it.
// What the check lets through is restored into a four-column view, which is then drawn and its
// sections moved, shown, hidden and resized: the header's own reader must never be handed a
// state that makes it step outside its tables.
#include "Common/VTUtils.h"
#include "fuzz/FuzzSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdlib>

// fontconfig keeps the blocks of the fonts it resolves (on the first drawing of a new glyph) for
// the process; only that library is exempt from the leak check.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

QApplication* App = nullptr;
QStandardItemModel* Model = nullptr;

void TearDown()
{
    delete Model;
    delete App;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    App = NewFuzzApplication<QApplication>("headerstate");
    Model = new QStandardItemModel(3, 4);
    // Fonts and styles load on the first drawing and stay for the process; they are no leak of
    // the input that happens to draw first.
    QTreeView View;
    View.setModel(Model);
    View.resize(300, 120);
    View.grab();
    std::atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray State = FuzzBytes(Data, Size);
    QTreeView View;
    View.setModel(Model);
    QHeaderView* H = View.header();
    if (CheckHeaderState(State, H->orientation(), H->count()) != THeaderStateFit::Fits)
        return 0;
    H->restoreState(State);
    View.resize(300, 120);
    View.grab();
    H->moveSection(0, H->count() - 1);
    H->showSection(1);
    H->hideSection(2);
    H->resizeSection(0, 30);
    View.grab();
    if (CheckHeaderState(H->saveState(), H->orientation(), H->count()) != THeaderStateFit::Fits)
        FuzzFault("the header's own state does not pass the check");
    return 0;
}
