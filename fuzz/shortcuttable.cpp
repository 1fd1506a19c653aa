// The shortcut table files: the input is a whole DefaultShortCut.ini / ShortCut.ini as bytes
// (any character set its mark names). A table that loads is saved; what it saves must load into
// a fresh table to the same values and save to the same bytes again. Every key text read back
// from a written shortcut must give that shortcut.
#include "browser/input/ShortCutManager.h"
#include "browser/input/ShortCutText.h"

#include "fuzz/FuzzSupport.h"

#include <QAction>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<QAction>> Actions;

TActionList MakeActions()
{
    if (Actions.empty()) {
        // Two commands of the window (both bits), one with the shortcut bit only, one of
        // another list with the gesture bit only.
        for (const char* Name : {"actionBrowserBack", "actionBrowserForward", "actionEditCopy", "actionOther"}) {
            auto A = std::make_unique<QAction>();
            A->setObjectName(QString::fromLatin1(Name));
            A->setText(QString::fromLatin1(Name) + QStringLiteral("(&X)"));
            A->setProperty("Tag", 0x20000000u);
            A->setProperty("Category", QStringLiteral("Other"));
            Actions.push_back(std::move(A));
        }
    }
    TActionList L;
    for (auto& A : Actions)
        L.append(A.get());
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NewFuzzApplication<QGuiApplication>("fuzz_shortcuttable");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const TActionList List = MakeActions();
    TShortCutManager Table;
    Table.BuildItems({List});
    bool Loaded = false;
    FuzzRun([&] {
        Table.LoadFromBytes(FuzzBytes(Data, Size));
        Loaded = true;
    });
    if (!Loaded)
        return 0;
    const QByteArray Saved = Table.SaveToBytes();
    TShortCutManager Again;
    Again.BuildItems({List});
    Again.LoadFromBytes(Saved);
    for (size_t I = 0; I < Table.Items().size(); ++I) {
        const TActionItem& A = Table.Items()[I];
        const TActionItem& B = Again.Items()[I];
        if (A.ShortCut != B.ShortCut || A.Gesture != B.Gesture)
            FuzzFault("a saved table reads back to other values");
        if (ShortCutFromFileText(ShortCutFileText(A.ShortCut)) != A.ShortCut)
            FuzzFault("a written key text does not read back as its shortcut");
    }
    if (Again.SaveToBytes() != Saved)
        FuzzFault("a saved table saves to other bytes");
    return 0;
}
