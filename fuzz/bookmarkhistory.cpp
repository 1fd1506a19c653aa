// BookmarkHistory.ini, the list of bookmark files the browser switched away from: the bytes are
// loaded as the file (any byte-order mark, else the list's own reading) and as the body of a
// UTF-16LE file. At most 32 names are kept, none of them empty;
// what is saved loads to the same list.

#include "bookmarks/BookmarkFileHistoryMenus.h"
#include "RUV/RuvClasses.h"
#include "fuzz/FuzzSupport.h"

#include <QApplication>
#include <QSet>
#include <cstdlib>

namespace {

QStringList Names(const TTBHistoryMenu& Menu)
{
    return Menu.Files().ToStringList();
}

void LoadAndRoundTrip(const QByteArray& Bytes)
{
    TTBHistoryMenu Menu;
    TMemoryStream In(Bytes);
    Menu.LoadFromStream(&In);
    const QStringList Read = Names(Menu);
    if (Read.size() > TTBHistoryMenu::MaxHistory)
        FuzzFault("more names than the list keeps");
    for (const QString& N : Read)
        if (N.isEmpty())
            FuzzFault("an empty name was kept");
    TMemoryStream Out;
    Menu.SaveToStream(&Out);
    Out.Seek(0, soFromBeginning);
    TTBHistoryMenu Again;
    Again.LoadFromStream(&Out);
    if (Names(Again) != Read)
        FuzzFault("a saved history list reads back differently");
    // Adding a name read from the file keeps the list within its bounds and puts the name (in
    // any letter case, without blanks at its ends) first.
    if (!Read.isEmpty()) {
        QString Name = Read.back();
        while (!Name.isEmpty() && Name.front() <= u' ')
            Name.remove(0, 1);
        while (!Name.isEmpty() && Name.back() <= u' ')
            Name.chop(1);
        Again.AddHistory(Read.back());
        if (Names(Again).size() > TTBHistoryMenu::MaxHistory)
            FuzzFault("the list grew beyond its bounds");
        if (!Name.isEmpty() && Names(Again).value(0).compare(Name, Qt::CaseInsensitive) != 0)
            FuzzFault("a name added again is not first");
    }
}

QApplication* App = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    App = NewFuzzApplication<QApplication>("bookmarkhistory");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] { LoadAndRoundTrip(Bytes); });
    FuzzRun([&] { LoadAndRoundTrip(QByteArray("\xFF\xFE", 2) + Bytes); });
    return 0;
}
