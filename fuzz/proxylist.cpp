// ProxyList.ini: the whole input is the file; what loads is written again and its texts built.
#include "settings/BrowserProxy.h"

#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TBrowserProxyList List;
    TMemoryStream In(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    List.LoadFromStream(&In);
    for (const TBrowserProxyRec* Rec : List) {
        TBrowserProxyFactory Factory({TBrowserProxyList::ProxyText(*Rec), Rec->DisableLocal, {Rec->DisableURL}});
        Factory.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("http://host.example/"))));
    }
    TMemoryStream Out;
    List.SaveToStream(&Out);
    return 0;
}
