/*
 * Turns a query into the bytes of the engine's encoding and form-encodes them. Both Japanese
 * encodings pass through ToCP932 first, so a character code page 932 lacks is already "?" before
 * the EUC-JP step.
 */
#include "browser/WebSearch.h"

#include "RUV/jconvert.h"
#include "browser/PageRank.h"
#include "platform/CodePage.h"

namespace {

// Code page 932 bytes with one "?" for every character it cannot hold, pairs of surrogates
// included.
QByteArray ToCP932(const QString& Text)
{
    QString Units;
    Units.reserve(Text.size());
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        // The second half is skipped with the first, so U+1F600 gives one "?" instead of two.
        if (C.isHighSurrogate() && I + 1 < Text.size() && Text[I + 1].isLowSurrogate()) {
            Units.append(u'?');
            ++I;
        } else if (C.isSurrogate()) {
            Units.append(u'?');
        } else {
            Units.append(C);
        }
    }
    return WideToAnsi(Units);
}

}  // namespace

QString EncodeSearchQuery(const QString& Text, int32_t Encode)
{
    switch (Encode) {
    case 1:
        return FormEncode(ToCP932(Text), true);
    case 2:
        return FormEncode(Text.toUtf8(), true);
    case 3:
        return FormEncode(SJISToEUC(ToCP932(Text)), true);
    default:
        return Text;
    }
}
