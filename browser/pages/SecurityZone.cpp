/*
 * Keeps the cookie settings of one window in an ini file and applies them to its engine profile.
 * Load reads the stored numbers, Policy reduces them to three yes-or-no answers, and Publish
 * copies two of these into atomic flags that the cookie filter reads. Session cookies take another
 * path: CookieAdded deletes them after the engine has stored them. A setter changes the fields,
 * then calls Save and Publish, so file and filter follow each change.
 */
#include "browser/pages/SecurityZone.h"
#include "platform/DamagedFiles.h"

#include <QNetworkCookie>
#include <QSettings>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

using namespace SecurityZone;

namespace {

const QString SObjectName = QStringLiteral("SecurityZone");
// The keys as the zone settings are named.
const QString SCookies = QStringLiteral("Zones/3/1A02");
const QString SSession = QStringLiteral("Zones/3/1A03");
const QString SCurrentLevel = QStringLiteral("Zones/3/CurrentLevel");
const QString SFirstParty = QStringLiteral("Privacy/3/FirstParty");
const QString SThirdParty = QStringLiteral("Privacy/3/ThirdParty");

// A stored number, or Default when the text is none.
uint32_t ReadNumber(const QSettings& S, const QString& Key, uint32_t Default)
{
    // A missing key reads as empty text, which fails the conversion just as non-numeric text does,
    // so both give Default.
    bool Ok = false;
    const uint32_t V = S.value(Key).toString().toUInt(&Ok);
    return Ok ? V : Default;
}

uint32_t ReadTemplate(const QSettings& S, const QString& Key)
{
    const uint32_t V = ReadNumber(S, Key, PRIVACY_TEMPLATE_MEDIUM);
    // Numbers above 5 fall back to medium: a stored 7 becomes 3, while 5 is kept.
    return V <= PRIVACY_TEMPLATE_LOW ? V : PRIVACY_TEMPLATE_MEDIUM;
}

bool IsCookieAction(uint32_t Action)
{
    return Action == URLACTION_COOKIES || Action == URLACTION_COOKIES_SESSION;
}

}  // namespace

bool CookieAccepted(const TCookiePolicy& Policy, bool ThirdParty)
{
    return ThirdParty ? Policy.ThirdParty : Policy.FirstParty;
}

TIESecurityZone::TIESecurityZone(const QString& FileName, QWebEngineProfile* Profile, QObject* Parent)
    : QObject(Parent), FFileName(FileName), FProfile(Profile), FShared(std::make_shared<TShared>())
{
    Load();
    // Copied after Load, so that template 100 later restores what the file held, or medium where
    // it held nothing usable.
    FSavedFirst = FFirst;
    FSavedThird = FThird;
    if (Profile) {
        // The filter runs on the engine's thread and may outlive the zone for a moment: it sees
        // only the shared flags.
        std::shared_ptr<TShared> Shared = FShared;
        Profile->cookieStore()->setCookieFilter([Shared](const QWebEngineCookieStore::FilterRequest& R) {
            return CookieAccepted({Shared->FirstParty, Shared->ThirdParty, true}, R.thirdParty);
        });
        connect(Profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this, &TIESecurityZone::CookieAdded);
    }
    Publish();
}

TIESecurityZone::~TIESecurityZone()
{
    // The profile outlives the window: it goes back to accepting what the engine accepts.
    if (FProfile)
        FProfile->cookieStore()->setCookieFilter(nullptr);
}

QWebEngineProfile* TIESecurityZone::Profile() const
{
    return FProfile.data();
}

TIESecurityZone* TIESecurityZone::Of(const QObject& Window)
{
    return Window.findChild<TIESecurityZone*>(SObjectName, Qt::FindDirectChildrenOnly);
}

void TIESecurityZone::Load()
{
    if (FFileName.isEmpty())
        return;
    CheckTextFile(FFileName);
    const QSettings S(FFileName, QSettings::IniFormat);
    FCookies = ReadNumber(S, SCookies, URLPOLICY_ALLOW);
    FSession = ReadNumber(S, SSession, URLPOLICY_ALLOW);
    // Only a stored 0 means a custom level; a missing or unreadable number reads as 1 and leaves
    // the flag off.
    FCustomLevel = ReadNumber(S, SCurrentLevel, 1) == 0;
    FFirst = ReadTemplate(S, SFirstParty);
    FThird = ReadTemplate(S, SThirdParty);
}

void TIESecurityZone::Save() const
{
    if (FFileName.isEmpty())
        return;
    QSettings S(FFileName, QSettings::IniFormat);
    // Only what differs from the file is set: with nothing changed the file is not written again.
    bool Changed = false;
    const auto Put = [&](const QString& Key, const QString& Value) {
        // A key not yet in the file reads as empty text and so differs from any number: the first
        // save writes it even when the value is the default.
        if (S.value(Key).toString() == Value)
            return;
        // Runs once per save, ahead of the first change to the settings.
        if (!Changed)
            KeepDamagedFile(FFileName);
        Changed = true;
        S.setValue(Key, Value);
    };
    Put(SCookies, QString::number(FCookies));
    Put(SSession, QString::number(FSession));
    // Nothing is written for a level that is not custom, so a level number already in the file
    // stays as it was.
    if (FCustomLevel)
        Put(SCurrentLevel, QStringLiteral("0"));
    Put(SFirstParty, QString::number(FFirst));
    Put(SThirdParty, QString::number(FThird));
    if (!Changed)
        return;
    // Writes now instead of at destruction, so that status() tells whether this write succeeded
    // before it is noted.
    S.sync();
    if (S.status() == QSettings::NoError)
        NoteFileWritten(FFileName);
}

TCookiePolicy TIESecurityZone::Policy() const
{
    const bool Allowed = FCookies == URLPOLICY_ALLOW;
    // With cookies allowed and both templates at 2, the site's own cookies pass (2 is not 0) and
    // those of other sites are refused (2 is below 3). With cookies disallowed both are refused,
    // whatever the templates say.
    return {Allowed && FFirst != PRIVACY_TEMPLATE_NO_COOKIES, Allowed && FThird >= PRIVACY_TEMPLATE_MEDIUM,
            FSession == URLPOLICY_ALLOW};
}

void TIESecurityZone::Publish()
{
    const TCookiePolicy P = Policy();
    FShared->FirstParty = P.FirstParty;
    FShared->ThirdParty = P.ThirdParty;
}

void TIESecurityZone::CookieAdded(const QNetworkCookie& Cookie)
{
    // The policy is read anew for each cookie, so a changed setting counts from the next one
    // added; cookies stored earlier are not removed by the change.
    if (FProfile && Cookie.isSessionCookie() && !Policy().Session)
        FProfile->cookieStore()->deleteCookie(Cookie);
}

int64_t TIESecurityZone::GetActionPolicy(uint32_t Action) const
{
    if (Action == URLACTION_COOKIES)
        return FCookies;
    if (Action == URLACTION_COOKIES_SESSION)
        return FSession;
    // The signed 64-bit result keeps -1 apart from every 32-bit policy value.
    return -1;
}

bool TIESecurityZone::SetActionPolicy(uint32_t Action, uint32_t Policy)
{
    // Has to come first: the choice below takes any action other than the cookie one for the
    // session one.
    if (!IsCookieAction(Action))
        return false;
    (Action == URLACTION_COOKIES ? FCookies : FSession) = Policy;
    FCustomLevel = true;
    Save();
    Publish();
    return true;
}

bool TIESecurityZone::CookiesAllowed() const
{
    return GetActionPolicy(URLACTION_COOKIES) == URLPOLICY_ALLOW;
}

bool TIESecurityZone::SessionCookiesAllowed() const
{
    return GetActionPolicy(URLACTION_COOKIES_SESSION) == URLPOLICY_ALLOW;
}

void TIESecurityZone::SetCookiesBlocked(bool Block)
{
    // True picks index 1, the disallow policy (3); false picks index 0, allow (0).
    SetActionPolicy(URLACTION_COOKIES, CookieBlockPolicy[Block ? 1 : 0]);
}

void TIESecurityZone::SetSessionCookiesBlocked(bool Block)
{
    SetActionPolicy(URLACTION_COOKIES_SESSION, CookieBlockPolicy[Block ? 1 : 0]);
}

void TIESecurityZone::SetPrivacyTemplate(uint32_t Template)
{
    if (Template == SavedTemplates) {
        FFirst = FSavedFirst;
        FThird = FSavedThird;
    } else if (Template <= PRIVACY_TEMPLATE_LOW) {
        FFirst = FThird = Template;
    } else {
        return;
    }
    Save();
    Publish();
}

uint32_t TIESecurityZone::PrivacyTemplate(int Type) const
{
    // Any Type other than 1 gets the first-party template.
    return Type == PRIVACY_TYPE_THIRD_PARTY ? FThird : FFirst;
}

int TIESecurityZone::PrivacyLevel() const
{
    return FFirst == FThird ? int(FFirst) : -1;
}

TIESecurityZone* InstallSecurityZone(QObject& Window, const QString& DataPath, QWebEngineProfile* Profile)
{
    // The old zone must go before the new one is made: its destructor clears the profile's cookie
    // filter and would otherwise take away the one just installed.
    delete TIESecurityZone::Of(Window);
    // The file name is appended as it is, so DataPath has to end with a separator.
    auto* Zone = new TIESecurityZone(DataPath.isEmpty() ? QString() : DataPath + ZoneFileName, Profile, &Window);
    // Of finds the zone by this name among the window's direct children.
    Zone->setObjectName(SObjectName);
    return Zone;
}
