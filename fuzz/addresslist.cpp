// AddressList.ini as the address box reads it: any bytes give at most the bounded number of
// addresses, each trimmed, not empty, within its length and listed once, and they are the
// usable lines of the text as the line list reads it; what is read is written and read back
// unchanged.

#include "browser/address/AddressList.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Classes.h"
#include "platform/WideStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        const QStringList Items = DecodeAddressList(Bytes);
        if (Items.size() > AddressListMaxCount)
            FuzzFault("more addresses than the list keeps");
        for (qsizetype I = 0; I < Items.size(); ++I) {
            const QString& S = Items[I];
            if (S.isEmpty() || S != S.trimmed() || S.size() > AddressListMaxLength)
                FuzzFault("an address is empty, untrimmed or overlong");
            if (Items.indexOf(S) != I)
                FuzzFault("an address is listed twice");
        }
        // The list's own encoding is read in place, any other through the text decoder: both
        // give the lines of the line list.
        TMemoryStream Stream(Bytes.left(AddressListMaxFileSize));
        TWideStringList Lines;
        Lines.LoadFromStream(&Stream);
        QStringList Usable;
        for (int I = 0; I < Lines.Count() && Usable.size() < AddressListMaxCount; ++I) {
            const QString Line = Lines.Strings(I).trimmed();
            if (!Line.isEmpty() && Line.size() <= AddressListMaxLength && !Usable.contains(Line))
                Usable << Line;
        }
        if (Usable != Items)
            FuzzFault("the addresses are not the usable lines of the text");
        QStringList Copy = Items;
        if (!Items.isEmpty() && AddToAddressItems(Copy, Items.first()))
            FuzzFault("the first address moved to where it stands changed the list");
        // Lines that hold a line break inside cannot come back as one line: only whole lines
        // are compared.
        bool Plain = true;
        for (const QString& S : Items)
            Plain = Plain && !S.contains(u'\r') && !S.contains(u'\n') && !S.contains(QChar(0x2028)) && !S.contains(QChar(0x2029));
        if (Plain && DecodeAddressList(EncodeAddressList(Items)) != Items)
            FuzzFault("the list does not read back as written");
    });
    return 0;
}
