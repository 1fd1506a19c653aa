// ProxyList.ini: the whole input is the file; what loads is written again and its texts built.
#include "settings/BrowserProxy.h"

#include "fuzz/FuzzSupport.h"
#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TBrowserProxyList List;
    TMemoryStream In(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    // A damaged file is refused with the library's exception; nothing else may escape.
    bool Loaded = false;
    FuzzRun([&] {
        List.LoadFromStream(&In);
        Loaded = true;
    });
    if (!Loaded)
        return 0;
    for (const TBrowserProxyRec* Rec : List) {
        TBrowserProxyFactory Factory({TBrowserProxyList::ProxyText(*Rec), Rec->DisableLocal, {Rec->DisableURL}});
        Factory.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("http://host.example/"))));
    }
    TMemoryStream Out;
    List.SaveToStream(&Out);
    return 0;
}
