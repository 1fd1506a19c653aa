// Set-Cookie parsing over arbitrary input: every line of the input is a header field of a reply
// (bytes as Latin-1, as the client reads them), handed to the jar for a named host and for an
// address host; the jar is then asked for cookies and written to and read from its stream form.

#include "net/Cookies.h"
#include "platform/Classes.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString Text = QString::fromLatin1(reinterpret_cast<const char*>(Data), qsizetype(Size));
    THeaderList Fields;
    for (const QString& Line : Text.split(u'\n'))
        Fields.Add(Line.endsWith(u'\r') ? Line.chopped(1) : Line);
    TCookieList Jar;
    try {
        StoreSetCookies(QStringLiteral("www.example.com"), QStringLiteral("/dir/page.html"), Fields, Jar);
        StoreSetCookies(QStringLiteral("127.0.0.1"), QStringLiteral("/"), Fields, Jar);
        QList<TCookie*> Cookies;
        for (const char* URL : {"http://www.example.com/dir/x", "https://a.www.example.com/", "http://127.0.0.1/", "http://10.0.0.1/"})
            if (Jar.GetCookies(QString::fromLatin1(URL), Cookies))
                for (TCookie* C : Cookies)
                    (void)C->CookieText();
        TMemoryStream Stream;
        Jar.SaveToStream(&Stream);
        Stream.SetPosition(0);
        TCookieList Loaded;
        Loaded.LoadFromStream(&Stream);
    } catch (const Exception&) {
    }
    // The stream reader over the raw input as well.
    TMemoryStream Raw(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    TCookieList FromRaw;
    try {
        FromRaw.LoadFromStream(&Raw);
    } catch (const Exception&) {
    }
    return 0;
}
