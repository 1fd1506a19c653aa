#pragma once
// Security groups: named sets of the page security switches, kept in SecurityGroup.ini as
// "Title=", "Hint=" and "Options=" lines of a text-list file.

#include "RUV/RuvList.h"

#include <QString>
#include <cstdint>

enum TBrowserSecurity {
    bsScript, bsJava, bsRunActiveX, bsDownloadActiveX, bsDownloadImage, bsSound, bsVideo
};
constexpr int BrowserSecurityCount = 7;
// One bit per TBrowserSecurity value (bit i for value i).
using TBrowserSecurities = uint8_t;

// The member names without their "bs" prefix, in value order.
QString BrowserSecurityName(TBrowserSecurity Security);
// Seven characters: the i-th letter of "SJXDIMV" when bit i is set, else "-".
QString BrowserSecuritiesToText(TBrowserSecurities Securities);
// A switch is on when its letter stands at its place (any letter case).
TBrowserSecurities TextToBrowserSecurities(const QString& Text);
// The bit of one switch in a set, and the set of all seven.
constexpr TBrowserSecurities SecurityBit(TBrowserSecurity Security)
{
    return TBrowserSecurities(1u << Security);
}
constexpr TBrowserSecurities AllBrowserSecurities = 0x7F;

struct TBrowserSecuritiesRec {
    QString Title;
    QString Hint;
    TBrowserSecurities Options = 0;
};

class TBrowserSecuritiesList : public TCustomRecordList<TBrowserSecuritiesRec> {
public:
    WLX_CLASSNAME(TBrowserSecuritiesList)
    TBrowserSecuritiesList() : TCustomRecordList(true) {}

    TBrowserSecuritiesRec* GetItem(int Index) const { return Items(Index); }
    void AddRecord(const QString& Title, const QString& Hint, TBrowserSecurities Options);
    void Assign(const TBrowserSecuritiesList& Source);

    // Reads a text-list file (byte-order mark detection); the list is emptied first. Lines
    // before a title, hint and options lines after a record's options line, lines without "=",
    // and unknown names or tokens are skipped.
    void LoadFromStream(TStream* Stream) override;
    // Three lines per record, UTF-16LE with byte-order mark, CR LF.
    void SaveToStream(TStream* Stream) override;
};
