// The addresses found in a text (clipboard, selected or dropped text), the bytes decoded as
// UTF-8 and as UTF-16LE: every address is listed once, begins with one of the three schemes
// and is found again in its own text; a second pass over the same text adds nothing.

#include "browser/commands/LinkExtraction.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Check(const QString& Text)
{
    QStringList List;
    ExtractURLs(Text, List);
    for (int I = 0; I < List.size(); ++I) {
        const QString& U = List[I];
        if (List.indexOf(U) != I)
            FuzzFault("an address is listed twice");
        if (!U.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
            !U.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) &&
            !U.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
            FuzzFault("an address kept a scheme other than http, https or ftp");
        QStringList Again;
        ExtractURLs(U, Again);
        if (Again.value(0) != U)
            FuzzFault("an address is not found in its own text");
    }
    const qsizetype Before = List.size();
    ExtractURLs(Text, List);
    if (List.size() != Before)
        FuzzFault("a second pass added addresses");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] { Check(QString::fromUtf8(Bytes)); });
    FuzzRun([&] {
        Check(QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2));
    });
    return 0;
}
