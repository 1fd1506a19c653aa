/*
 * Converts sets of page security switches between bits, a seven-character text and lines of a text
 * file, and keeps named sets in a list. Bit i of a set stands for entry i of SecurityNames and
 * letter i of the letter strings, so these orders must stay in step with the enum. LoadFromStream
 * reads back the lines SaveToStream writes and needs a title line before hint and options.
 */
#include "settings/BrowserSecurities.h"

#include "RUV/RuvStrings.h"
#include "platform/WideStrings.h"

namespace {

const char16_t* const SecurityNames[BrowserSecurityCount] = {
    u"Script", u"Java", u"RunActiveX", u"DownloadActiveX", u"DownloadImage", u"Sound", u"Video",
};

}  // namespace

QString BrowserSecurityName(TBrowserSecurity Security)
{
    return QString::fromUtf16(SecurityNames[Security]);
}

// Bits 0 and 4 give "S---I--".
QString BrowserSecuritiesToText(TBrowserSecurities Securities)
{
    static const QString Letters = QStringLiteral("SJXDIMV");
    QString S;
    for (int I = 0; I < BrowserSecurityCount; ++I)
        S += (Securities & (1u << I)) ? Letters[I] : QChar(u'-');
    return S;
}

// A letter counts only at its own place, so "JS" gives 0; places beyond the end of a short text
// stay off.
TBrowserSecurities TextToBrowserSecurities(const QString& Text)
{
    static const QString Letters = QStringLiteral("SJXDIMV");
    TBrowserSecurities R = 0;
    for (int I = 0; I < BrowserSecurityCount && I < Text.size(); ++I)
        if (Text[I].toUpper() == Letters[I])
            R |= TBrowserSecurities(1u << I);
    return R;
}

void TBrowserSecuritiesList::AddRecord(const QString& Title, const QString& Hint, TBrowserSecurities Options)
{
    auto Rec = std::make_unique<TBrowserSecuritiesRec>();
    Rec->Title = Title;
    Rec->Hint = Hint;
    Rec->Options = Options;
    Add(std::move(Rec));
}

void TBrowserSecuritiesList::Assign(const TBrowserSecuritiesList& Source)
{
    // Clearing first would destroy the records to be copied.
    if (&Source == this)
        return;
    Clear();
    for (const TBrowserSecuritiesRec* Rec : Source)
        AddRecord(Rec->Title, Rec->Hint, Rec->Options);
}

void TBrowserSecuritiesList::LoadFromStream(TStream* Stream)
{
    TWideStringList Lines;
    Lines.LoadFromStream(Stream);
    Clear();
    // The record that still takes hint and options lines; null before the first title and after an
    // options line.
    TBrowserSecuritiesRec* Open = nullptr;
    for (int L = 0; L < Lines.Count(); ++L) {
        QString Name, Value;
        if (!SplitNameValue(Lines[L], Name, Value))
            continue;
        if (Name.compare(u"title", Qt::CaseInsensitive) == 0) {
            AddRecord(Value, QString(), 0);
            Open = Last();
        } else if (Name.compare(u"hint", Qt::CaseInsensitive) == 0) {
            if (Open)
                Open->Hint = Value;
        } else if (Name.compare(u"options", Qt::CaseInsensitive) == 0) {
            if (!Open)
                continue;
            for (const QString& Raw : Value.split(u',')) {
                const QString Token = Raw.trimmed();
                // An empty token ends the list: "Script,,Java" sets only Script.
                if (Token.isEmpty())
                    break;
                for (int I = 0; I < BrowserSecurityCount; ++I)
                    if (Token.compare(QString::fromUtf16(SecurityNames[I]), Qt::CaseInsensitive) == 0)
                        Open->Options |= TBrowserSecurities(1u << I);
            }
            Open = nullptr;
        }
    }
}

void TBrowserSecuritiesList::SaveToStream(TStream* Stream)
{
    TWideStringList Lines;
    for (const TBrowserSecuritiesRec* Rec : *this) {
        Lines.Add(u"Title=" + Rec->Title);
        Lines.Add(u"Hint=" + Rec->Hint);
        QStringList Names;
        for (int I = 0; I < BrowserSecurityCount; ++I)
            if (Rec->Options & (1u << I))
                Names << QString::fromUtf16(SecurityNames[I]);
        // Written last, because the reader closes the record at this line. A set without switches
        // gives "Options=", which reads back as 0.
        Lines.Add(u"Options=" + Names.join(u", "));
    }
    Lines.SaveToStream(Stream);
}
