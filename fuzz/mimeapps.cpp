// The mimeapps.list rewrite of the default-browser unregistration: the whole input is the file.
// Afterwards no association group lists our entry for our types, the lines the rewrite did not
// touch are kept, and a second rewrite changes nothing.
#include "settings/OutsideBrowser.h"

#include "fuzz/FuzzSupport.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString Id = QStringLiteral("wendlarix.desktop");
    const QString Text = QString::fromUtf8(FuzzBytes(Data, Size));
    bool Changed = false;
    const QString Out = MimeAppsWithout(Text, Id, Changed);
    if (!Changed && Out != Text)
        FuzzFault("a text without our entry was changed");
    if (Out.split(u'\n').size() > Text.split(u'\n').size())
        FuzzFault("the rewrite added lines");
    bool InGroup = false;
    for (const QString& Line : Out.split(u'\n')) {
        const QString T = Line.trimmed();
        if (T.startsWith(u'[')) {
            InGroup = T == u"[Default Applications]" || T == u"[Added Associations]";
            continue;
        }
        const qsizetype Eq = T.indexOf(u'=');
        if (InGroup && Eq >= 0 && ShellVerbMimeTypes().contains(T.left(Eq).trimmed()) &&
            T.mid(Eq + 1).split(u';').contains(Id))
            FuzzFault("our entry is still listed");
    }
    bool Again = false;
    if (MimeAppsWithout(Out, Id, Again) != Out || Again)
        FuzzFault("a second rewrite changed the text");
    return 0;
}
