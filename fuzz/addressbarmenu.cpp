// AddressBarMenu.ini as the address-bar menu reads it: any bytes give a tree within its depth
// and size, built into a menu whose default command is found; an application command never
// takes its program from the address, and the address never adds an argument.

#include "browser/address/AddressBarMenu.h"
#include "fuzz/FuzzSupport.h"

#include <QApplication>
#include <QMenu>

namespace {

int Count(const std::vector<TAddressMenuEntry>& Entries, int Depth, int& MaxDepth)
{
    // The depth of the deepest level that holds entries (a submenu at the last level is empty).
    if (!Entries.empty())
        MaxDepth = std::max(MaxDepth, Depth);
    int N = 0;
    for (const TAddressMenuEntry& E : Entries) {
        ++N;
        if (E.Type != TAddressMenuEntry::etSubmenu && !E.Children.empty())
            FuzzFault("an item holds entries");
        N += Count(E.Children, Depth + 1, MaxDepth);
        if (E.Command.Kind == akApplication) {
            const TAddressMenuFolders F{QStringLiteral("/e/"), QStringLiteral("/i/")};
            const TAddressMenuProgram Plain = ComposeApplicationCommand(E.Command.Text, QStringLiteral("u"), F);
            const TAddressMenuProgram Hostile =
                ComposeApplicationCommand(E.Command.Text, QStringLiteral("\" x 'y' ; $(z) \\"), F);
            if (Plain.Program != Hostile.Program || Plain.Arguments.size() != Hostile.Arguments.size())
                FuzzFault("the address changed the program or the number of arguments");
        }
    }
    return N;
}

QApplication* App = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    App = NewFuzzApplication<QApplication>("addressbarmenu");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        const std::vector<TAddressMenuEntry> Entries = ParseAddressBarMenu(Bytes);
        int Depth = 0;
        if (Count(Entries, 0, Depth) > AddressMenuMaxEntries || Depth > AddressMenuMaxDepth)
            FuzzFault("the menu passes its bounds");
        QMenu Menu;
        BuildAddressBarMenu(&Menu, Entries);
        if (QAction* Default = FindDefaultCommand(&Menu)) {
            TAddressbarMenuCommand C;
            if (!CommandOfItem(Default, C) || !C.Default)
                FuzzFault("the default item carries no default command");
        }
    });
    return 0;
}
