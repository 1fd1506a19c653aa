#pragma once
// The cookie handling of the Internet zone: whether cookies and per-session cookies are
// allowed, and the privacy templates for the visited site's cookies and for those of other
// sites. These are the program's own settings, kept in a file of the data folder and enforced
// on the program's engine profile only (its cookie filter and cookie store); nothing of the
// system or of other programs changes.
//
// What the engine can express, and so what the zone enforces:
// - cookies disallowed: the profile's cookie filter refuses every cookie, set or sent, of any
//   site (the engine does not tell persistent from session cookies at that point);
// - session cookies disallowed: a session cookie the engine stores is deleted at once;
// - templates: 0 (no cookies) refuses the cookies of that party, 1 and 2 (high, medium-high)
//   refuse those of other sites, 3 to 5 (medium to low) allow them. The finer rules of the
//   levels (compact privacy policies, prompts) have no counterpart and are stored only.
// A policy other than allow (the prompt policy, 1) refuses as disallow does.

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

class QNetworkCookie;
class QWebEngineProfile;

namespace SecurityZone {
constexpr uint32_t URLZONE_INTERNET = 3;
constexpr uint32_t URLACTION_COOKIES = 0x1A02;
constexpr uint32_t URLACTION_COOKIES_SESSION = 0x1A03;
constexpr uint32_t URLPOLICY_ALLOW = 0;
constexpr uint32_t URLPOLICY_QUERY = 1;
constexpr uint32_t URLPOLICY_DISALLOW = 3;
constexpr int PRIVACY_TYPE_FIRST_PARTY = 0;
constexpr int PRIVACY_TYPE_THIRD_PARTY = 1;
// Template numbers 0 (no cookies) to 5 (low); 100 stands for the templates found at creation.
constexpr uint32_t PRIVACY_TEMPLATE_NO_COOKIES = 0;
constexpr uint32_t PRIVACY_TEMPLATE_MEDIUM = 3;
constexpr uint32_t PRIVACY_TEMPLATE_LOW = 5;
constexpr uint32_t SavedTemplates = 100;
// Block → policy; the restoring of the security options at start indexes it with the stored
// option values.
constexpr uint32_t CookieBlockPolicy[2] = {URLPOLICY_ALLOW, URLPOLICY_DISALLOW};
// The file of the data folder that keeps the zone.
inline const QString ZoneFileName = QStringLiteral("SecurityZone.ini");
}  // namespace SecurityZone

// What the profile is told, and the decision it takes for one cookie.
struct TCookiePolicy {
    bool FirstParty = true;
    bool ThirdParty = true;
    bool Session = true;
    bool operator==(const TCookiePolicy&) const = default;
};
// Whether a cookie (of another site when ThirdParty) may be set or sent under Policy.
bool CookieAccepted(const TCookiePolicy& Policy, bool ThirdParty);

class TIESecurityZone : public QObject {
    Q_OBJECT
public:
    // FileName keeps the zone (empty: the zone lives in memory only); a missing or unreadable
    // file gives the defaults (cookies and session cookies allowed, both templates medium).
    // Profile, when given, follows the zone from now on; it must outlive the zone.
    TIESecurityZone(const QString& FileName, QWebEngineProfile* Profile, QObject* Parent = nullptr);
    ~TIESecurityZone() override;

    // The zone of a window (a child made by InstallSecurityZone); absent when it has none.
    static TIESecurityZone* Of(const QObject& Window);

    // The policy of a cookie action; -1 for an action the zone does not keep.
    int64_t GetActionPolicy(uint32_t Action) const;
    // False for an action the zone does not keep. Afterwards the zone shows a custom level.
    bool SetActionPolicy(uint32_t Action, uint32_t Policy);
    bool CookiesAllowed() const;
    bool SessionCookiesAllowed() const;
    void SetCookiesBlocked(bool Block);
    void SetSessionCookiesBlocked(bool Block);
    // 0 to 5 sets both templates; 100 gives each type back the template it had at creation;
    // any other value changes nothing.
    void SetPrivacyTemplate(uint32_t Template);
    uint32_t PrivacyTemplate(int Type) const;
    uint32_t SavedFirstPartyTemplate() const { return FSavedFirst; }
    uint32_t SavedThirdPartyTemplate() const { return FSavedThird; }
    // The level both templates share (0 to 5); -1 when they differ.
    int PrivacyLevel() const;
    // Whether the zone shows a custom level (a cookie action was set).
    bool CustomLevel() const { return FCustomLevel; }

    TCookiePolicy Policy() const;
    // The profile that follows the zone; absent when none was given or it went.
    QWebEngineProfile* Profile() const;

private:
    void Load();
    void Save() const;
    void Publish();
    void CookieAdded(const QNetworkCookie& Cookie);

    QString FFileName;
    QPointer<QWebEngineProfile> FProfile;
    uint32_t FCookies = SecurityZone::URLPOLICY_ALLOW;
    uint32_t FSession = SecurityZone::URLPOLICY_ALLOW;
    uint32_t FFirst = SecurityZone::PRIVACY_TEMPLATE_MEDIUM;
    uint32_t FThird = SecurityZone::PRIVACY_TEMPLATE_MEDIUM;
    uint32_t FSavedFirst = SecurityZone::PRIVACY_TEMPLATE_MEDIUM;
    uint32_t FSavedThird = SecurityZone::PRIVACY_TEMPLATE_MEDIUM;
    bool FCustomLevel = false;
    // Read by the cookie filter on the engine's thread.
    struct TShared {
        std::atomic<bool> FirstParty{true};
        std::atomic<bool> ThirdParty{true};
    };
    std::shared_ptr<TShared> FShared;
};

// Makes the window's zone over its data folder's zone file (none: in memory) and Profile.
TIESecurityZone* InstallSecurityZone(QObject& Window, const QString& DataPath, QWebEngineProfile* Profile);
