/*
 * Turns search words into the address to open and resolves engine groups into their members.
 * TypedWordsSearchURL chooses between the current engine and the general web search, SearchURL
 * joins the parts, and EncodeSearchQuery prepares the words, going through ToCP932 for two of its
 * three encodings.
 */
#include "browser/frame/WebSearch.h"

#include "RUV/RuvStrings.h"
#include "RUV/jconvert.h"
#include "bookmarks/SearchEngines.h"
#include "net/PageRank.h"
#include "platform/CodePage.h"

namespace {

const QString SGroupPrefix = QStringLiteral("group:");

// Code page 932 bytes with one "?" for every character it cannot hold, pairs of surrogates
// included.
QByteArray ToCP932(const QString& Text)
{
    QString Units;
    Units.reserve(Text.size());
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        // A pair is two units but one character, so it is replaced as a whole and the second unit
        // skipped: "a", one emoji, "b" becomes "a?b".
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
        // The text passes through code page 932 first, so a character missing there is already "?"
        // before the step to EUC.
        return FormEncode(SJISToEUC(ToCP932(Text)), true);
    default:
        return Text;
    }
}

QString SearchURL(const TSearchEngineNode& Engine, const QString& Text)
{
    // First is joined as it stands, also for a group, so IsSearchGroup has to be asked beforehand,
    // as TypedWordsSearchURL does.
    return Engine.First + EncodeSearchQuery(Text, Engine.Encode) + Engine.Last;
}

bool IsSearchGroup(const TSearchEngineNode& Engine)
{
    return Engine.First.startsWith(SGroupPrefix);
}

std::vector<TSearchEngineNode*> SearchGroupMembers(TSearchEngineTree& Tree, const TSearchEngineNode& Group)
{
    std::vector<TSearchEngineNode*> Members;
    if (!IsSearchGroup(Group))
        return Members;
    // "group:A| |B" splits into "A", a blank and "B"; the blank part is skipped. A name given
    // twice puts its engine in the result twice.
    for (const QString& Part : Group.First.mid(SGroupPrefix.size()).split(u'|')) {
        const QString Name = TrimBlanks(Part);
        if (Name.isEmpty())
            continue;
        TSearchEngineNode* Engine = Tree.FindByTitle(Name);
        // One level only: a group inside a group is not searched.
        if (Engine && !Engine->First.contains(SGroupPrefix))
            Members.push_back(Engine);
    }
    return Members;
}

QString TypedWordsSearchURL(const QString& Words, const TCustomNode* CurrentEngine)
{
    // The cast gives null for a missing node as well as for a node of another kind, and both lead
    // to the web search below.
    const auto* Engine = dynamic_cast<const TSearchEngineNode*>(CurrentEngine);
    if (Engine && !IsSearchGroup(*Engine) && Engine->Title != QLatin1String("-") &&
        Engine->First.contains(QLatin1String("://")))
        return SearchURL(*Engine, Words);
    return BuildWebSearchURL(Words);
}
