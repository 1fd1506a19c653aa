// The zone's cookie policy: what each action and template lets through, what it keeps in its
// file, and what a real page's requests carry under it.
#include "browser/pages/SecurityZone.h"

#include "support/CookieServer.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace SecurityZone;

namespace {


bool Load(QWebEnginePage& Page, const QString& URL)
{
    bool Done = false, Ok = false;
    const auto C = QObject::connect(&Page, &QWebEnginePage::loadFinished, [&](bool R) {
        Done = true;
        Ok = R;
    });
    Page.load(QUrl(URL));
    WaitUntil([&] { return Done; });
    QObject::disconnect(C);
    return Ok;
}

}  // namespace

// Each switch and template, and what the profile is told of them.
TEST(SecurityZoneTest, PolicyFollowsActionsAndTemplates)
{
    struct TCase {
        uint32_t Cookies, Session, Template;
        TCookiePolicy Want;
    } const Cases[] = {
        {URLPOLICY_ALLOW, URLPOLICY_ALLOW, 3, {true, true, true}},
        {URLPOLICY_ALLOW, URLPOLICY_ALLOW, 5, {true, true, true}},
        {URLPOLICY_ALLOW, URLPOLICY_ALLOW, 0, {false, false, true}},
        {URLPOLICY_ALLOW, URLPOLICY_ALLOW, 1, {true, false, true}},
        {URLPOLICY_ALLOW, URLPOLICY_ALLOW, 2, {true, false, true}},
        {URLPOLICY_DISALLOW, URLPOLICY_ALLOW, 5, {false, false, true}},
        {URLPOLICY_QUERY, URLPOLICY_ALLOW, 5, {false, false, true}},  // prompt refuses
        {URLPOLICY_ALLOW, URLPOLICY_DISALLOW, 4, {true, true, false}},
    };
    for (const TCase& C : Cases) {
        TIESecurityZone Z(QString(), nullptr);
        ASSERT_TRUE(Z.SetActionPolicy(URLACTION_COOKIES, C.Cookies));
        ASSERT_TRUE(Z.SetActionPolicy(URLACTION_COOKIES_SESSION, C.Session));
        Z.SetPrivacyTemplate(C.Template);
        EXPECT_EQ(Z.Policy(), C.Want) << C.Cookies << " " << C.Session << " " << C.Template;
        EXPECT_EQ(Z.CookiesAllowed(), C.Cookies == URLPOLICY_ALLOW);
        EXPECT_EQ(Z.SessionCookiesAllowed(), C.Session == URLPOLICY_ALLOW);
        EXPECT_EQ(CookieAccepted(Z.Policy(), false), C.Want.FirstParty);
        EXPECT_EQ(CookieAccepted(Z.Policy(), true), C.Want.ThirdParty);
    }
    TIESecurityZone Z(QString(), nullptr);
    EXPECT_EQ(Z.GetActionPolicy(0x1400), -1);  // not a cookie action
    EXPECT_FALSE(Z.SetActionPolicy(0x1400, URLPOLICY_ALLOW));
    EXPECT_FALSE(Z.CustomLevel());
    Z.SetCookiesBlocked(true);
    EXPECT_FALSE(Z.CookiesAllowed());
    EXPECT_TRUE(Z.CustomLevel());
    Z.SetCookiesBlocked(false);
    EXPECT_TRUE(Z.CookiesAllowed());
    Z.SetPrivacyTemplate(7);  // no template: nothing changes
    EXPECT_EQ(Z.PrivacyLevel(), 3);
}

// The file keeps the zone; 100 gives each type back the template the zone found, on its own.
TEST(SecurityZoneTest, FileKeepsTheZoneAndSavedTemplatesComeBackPerType)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(ZoneFileName);
    {
        QSettings S(File, QSettings::IniFormat);
        S.setValue(QStringLiteral("Privacy/3/FirstParty"), QStringLiteral("1"));
        S.setValue(QStringLiteral("Privacy/3/ThirdParty"), QStringLiteral("4"));
        S.setValue(QStringLiteral("Zones/3/1A03"), QStringLiteral("junk"));
    }
    {
        TIESecurityZone Z(File, nullptr);
        EXPECT_EQ(Z.SavedFirstPartyTemplate(), 1u);
        EXPECT_EQ(Z.SavedThirdPartyTemplate(), 4u);
        EXPECT_EQ(Z.PrivacyLevel(), -1);
        EXPECT_TRUE(Z.SessionCookiesAllowed());  // an unreadable value is the default
        Z.SetPrivacyTemplate(PRIVACY_TEMPLATE_NO_COOKIES);
        EXPECT_EQ(Z.PrivacyLevel(), 0);
        EXPECT_EQ(Z.Policy(), (TCookiePolicy{false, false, true}));
        Z.SetPrivacyTemplate(SavedTemplates);
        EXPECT_EQ(Z.PrivacyTemplate(PRIVACY_TYPE_FIRST_PARTY), 1u);
        EXPECT_EQ(Z.PrivacyTemplate(PRIVACY_TYPE_THIRD_PARTY), 4u);
        Z.SetSessionCookiesBlocked(true);
    }
    TIESecurityZone Again(File, nullptr);
    EXPECT_FALSE(Again.SessionCookiesAllowed());
    EXPECT_TRUE(Again.CustomLevel());
    EXPECT_EQ(Again.PrivacyTemplate(PRIVACY_TYPE_THIRD_PARTY), 4u);
}

// A real profile: with cookies blocked the server never sees a Cookie header and the page's
// document.cookie stays empty; with session cookies blocked only the persistent one comes back;
// the zone's end gives the profile its own behaviour again.
TEST(SecurityZoneTest, ProfileRequestsFollowThePolicy)
{
    TCookieServer Server{"Set-Cookie: s=1; Path=/\r\nSet-Cookie: p=2; Path=/; Max-Age=3600\r\n"};
    QWebEngineProfile Profile;
    auto Cookies = [&](const char* Set, const char* Check) {
        Profile.cookieStore()->deleteAllCookies();
        QWebEnginePage Page(&Profile);
        const QByteArray SetPath = QByteArray("/") + Set, CheckPath = QByteArray("/") + Check;
        EXPECT_TRUE(Load(Page, Server.URL(SetPath.constData())));
        EXPECT_TRUE(Load(Page, Server.URL(CheckPath.constData())));
        return Server.CookieOf(CheckPath);
    };
    {
        TIESecurityZone Z(QString(), &Profile);
        const QByteArray Both = Cookies("set", "check1");
        EXPECT_TRUE(Both.contains("s=1") && Both.contains("p=2")) << Both.constData();

        Z.SetPrivacyTemplate(PRIVACY_TEMPLATE_NO_COOKIES);
        EXPECT_EQ(Cookies("set", "check2"), QByteArray());
        Z.SetPrivacyTemplate(PRIVACY_TEMPLATE_MEDIUM);
        Z.SetCookiesBlocked(true);
        EXPECT_EQ(Cookies("set", "check3"), QByteArray());
        {
            QWebEnginePage Page(&Profile);
            EXPECT_TRUE(Load(Page, Server.URL("/check3")));
            QVariant Seen;
            bool Done = false;
            Page.runJavaScript(QStringLiteral("document.cookie = 'js=1'; document.cookie"), [&](const QVariant& V) {
                Seen = V;
                Done = true;
            });
            ASSERT_TRUE(WaitUntil([&] { return Done; }));
            EXPECT_EQ(Seen.toString(), QString());
        }
        Z.SetCookiesBlocked(false);
        Z.SetSessionCookiesBlocked(true);
        // The deletion follows the store's report; a later request shows it done.
        Profile.cookieStore()->deleteAllCookies();
        QWebEnginePage Page(&Profile);
        EXPECT_TRUE(Load(Page, Server.URL("/set")));
        EXPECT_TRUE(WaitUntil([&] {
            Load(Page, Server.URL("/check4"));
            return Server.CookieOf("/check4") == "p=2";
        }, 30000)) << Server.CookieOf("/check4").constData();
    }
    Profile.cookieStore()->deleteAllCookies();
    const QByteArray After = Cookies("set", "check5");
    EXPECT_TRUE(After.contains("s=1") && After.contains("p=2")) << After.constData();
}
