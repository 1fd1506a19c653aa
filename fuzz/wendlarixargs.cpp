// Wendlarix's command line: the input is the arguments, separated by NUL bytes (UTF-8). Options
// are never taken for addresses: before the first "--" no address begins with "-", every
// argument is an option, that "--" or an address, and the addresses keep their order.
#include "browser/window/WendlarixProgram.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QStringList Args = QString::fromUtf8(FuzzBytes(Data, Size)).split(QChar(u'\0'));
    const TWendlarixCommandLine L = ParseWendlarixCommandLine(Args);
    const qsizetype End = Args.indexOf(QStringLiteral("--"));
    const qsizetype OptionEnd = End < 0 ? Args.size() : End;
    qsizetype Helps = 0, Next = 0;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString& A = Args[I];
        if (I == End)
            continue;
        const bool Option = I < OptionEnd && A.startsWith(u'-');
        if (Option) {
            Helps += A == QLatin1String("-h") || A == QLatin1String("--help");
            continue;
        }
        // Not an option: the next address, in order.
        if (Next >= L.Addresses.size() || L.Addresses[Next] != A)
            FuzzFault("an address was lost, moved or changed");
        ++Next;
    }
    if (Next != L.Addresses.size())
        FuzzFault("an option was taken for an address");
    if ((Helps > 0) != L.Help || L.Unknown.size() + Helps + L.Addresses.size() + (End >= 0) != Args.size())
        FuzzFault("an argument is neither option nor address");
    for (const QString& U : L.Unknown)
        if (!U.startsWith(u'-'))
            FuzzFault("an address was taken for an option");
    // The addresses as a second start hands them over: every one stays one argument.
    if (AbsoluteArguments(L.Addresses, QStringLiteral("/nonexistent-fuzz-folder")).size() != L.Addresses.size())
        FuzzFault("an address was lost or split on its way to the running instance");
    return 0;
}
