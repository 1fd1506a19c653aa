// TURI parse and resolve: the text is parsed and composed under every mask and again after a
// second parse, resolved as a link against a page address and taken as the base of a link; the
// address helpers get it too. (A composed address need not parse back the same: the parser is
// tolerant, so "@@" composes as "@", which parses as an empty host.)

#include "RUV/RuvHTTP.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzText.h"

namespace {

void Parse(const QString& Text)
{
    TURI U;
    U.SetURI(Text);
    const QString Composed = U.GetURI();
    for (uint8_t Mask = 0; Mask <= ucmAll; ++Mask)
        U.GetURIWith(Mask);
    U.GetDisplayURI();
    U.GetPath();
    for (int Part = upDocument; Part <= upUser; ++Part)
        U.GetPart(Part);

    TURI Again;
    Again.SetURI(Composed);
    Again.GetURI();
}

void Resolve(const QString& Text)
{
    TURI U;
    U.Resolve(QStringLiteral("http://user:pw@example.com:8080/a/b/c.html?q=1#f"), Text);
    U.GetURI();
    U.Resolve(Text, QStringLiteral("../x/./y.html?z#w"));
    U.GetURI();
    U.Resolve(Text, Text);
    U.GetURI();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    for (const QString& Text : FuzzTexts(FuzzBytes(Data, Size))) {
        FuzzRun([&] { Parse(Text); });
        FuzzRun([&] { Resolve(Text); });
        TURI::IsMailAddress(Text);
        ExtractURLDir(Text);
        ExtractURLFileName(Text);
    }
    return 0;
}
