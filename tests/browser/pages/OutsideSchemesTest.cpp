#include "browser/pages/OutsideSchemes.h"

#include "Common/IniTrees.h"
#include "browser/pages/EmbeddedWB.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWebEngineNavigationRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

namespace {

// Stands in for the user and the desktop: answers questions from a queue, records every
// question and every program started, and names a program for the schemes it knows.
struct TFakeDesktop {
    struct TAnswer {
        bool Open;
        bool Remember;
    };
    std::deque<TAnswer> Answers;
    std::vector<TOutsideQuestion> Questions;
    std::vector<QStringList> Started;
    std::map<QString, QString> Programs{{QStringLiteral("ssh"), QStringLiteral("Fake SSH")},
                                        {QStringLiteral("wlx-foo"), QStringLiteral("Foo Tool")},
                                        {QStringLiteral("mailto"), QStringLiteral("Fake Mail")}};
    TOutsideSchemes Old = OutsideSchemes();

    TFakeDesktop()
    {
        TOutsideSchemes& G = OutsideSchemes();
        G.Ask = [this](QWidget*, const TOutsideQuestion& Q, bool& Remember) {
            Questions.push_back(Q);
            if (Answers.empty())
                return false;
            const TAnswer A = Answers.front();
            Answers.pop_front();
            Remember = A.Remember;
            return A.Open;
        };
        G.Launch = [this](const QString& Program, const QStringList& Args) {
            Started.push_back(QStringList{Program} + Args);
            return true;
        };
        G.Handler = [this](const QString& Scheme) {
            const auto It = Programs.find(Scheme);
            return It == Programs.end() ? QString() : It->second;
        };
    }
    ~TFakeDesktop() { OutsideSchemes() = Old; }
};

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> URLs;
public Q_SLOTS:
    void Open(const QUrl& URL) { URLs.append(URL); }
};

std::unique_ptr<TIniTree> NewStore()
{
    return TCustomTree::New<TIniTree>();
}

}  // namespace

// Schemes: what counts as one, and which of them the engine shows itself.
TEST(OutsideSchemesTest, SchemesAndTheOnesThePagesShow)
{
    const std::pair<const char*, const char*> Keys[] = {
        {"ssh", "ssh"}, {"Wlx-Foo+1.x", "wlx-foo+1.x"}, {"", ""}, {"1ab", ""}, {"-x", ""}, {"a b", ""}, {"a/b", ""},
        {"ü", ""}};
    for (const auto& [In, Out] : Keys)
        EXPECT_EQ(SchemeKey(QString::fromUtf8(In)), QString::fromLatin1(Out)) << In;
    EXPECT_TRUE(SchemeKey(QString(65, u'a')).isEmpty());

    const std::pair<const char*, bool> Pages[] = {
        {"http://a/", true},     {"HTTPS://a/", true},  {"file:///tmp/x", true}, {"about:blank", true},
        {"data:text/plain,x", true}, {"view-source:http://a/", true}, {"ssh://host", false},
        {"mailto:a@b.cd", false}, {"ftp://host/x", false}, {"wlx-foo:bar", false}};
    for (const auto& [URL, Page] : Pages)
        EXPECT_EQ(IsPageScheme(QUrl(QString::fromLatin1(URL))), Page) << URL;
}

// The program's name from its desktop entry: the Japanese name first, escapes decoded, keys of
// other groups and control characters left out.
TEST(OutsideSchemesTest, DesktopEntryNames)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"[Desktop Entry]\nName=Fake\n", "Fake"},
        {"[Desktop Entry]\nName=Fake\nName[ja]=偽物\n", "偽物"},
        {"[Desktop Entry]\nName[ja]=偽物\nName[ja_JP]=日本の偽物\nName=Fake\n", "日本の偽物"},
        {"# c\n\n[Desktop Entry]\n  Name  =  Two\\sWords\\\\x  \n", "Two Words\\x"},
        {"[Desktop Action new]\nName=Action\n[Desktop Entry]\nExec=x\n", ""},
        {"[Desktop Entry]\nName=First\nName=Second\n", "First"},
        {"[Desktop Entry]\nName=A\x01" "B\\nC\r\n", "AB C"},
        {"Name=Outside\n", ""},
        {"", ""},
    };
    for (const auto& [Text, Name] : Cases)
        EXPECT_EQ(DesktopEntryName(QByteArray(Text)), QString::fromUtf8(Name)) << Text;
    EXPECT_EQ(DesktopEntryName("[Desktop Entry]\nName=" + QByteArray(500, 'n')).size(), 200);
}

// Nothing starts without the user's yes; a kept answer is used for its scheme only; a scheme
// without a program asks nothing; the address is the opener's one argument.
TEST(OutsideSchemesTest, OpenAsksFirstAndKeepsTheAnswerPerScheme)
{
    TFakeDesktop Desktop;
    auto Store = NewStore();
    TOutsideSchemes& G = OutsideSchemes();
    const QUrl Ssh(QStringLiteral("ssh://host/x y")), Foo(QStringLiteral("wlx-foo:bar"));

    Desktop.Answers = {{false, false}};
    EXPECT_FALSE(G.Open(nullptr, Ssh, Store.get()));
    ASSERT_EQ(Desktop.Questions.size(), 1u);
    EXPECT_EQ(Desktop.Questions[0].Address, QStringLiteral("ssh://host/x%20y"));
    EXPECT_EQ(Desktop.Questions[0].Scheme, QStringLiteral("ssh"));
    EXPECT_EQ(Desktop.Questions[0].Program, QStringLiteral("Fake SSH"));
    EXPECT_TRUE(Desktop.Started.empty());
    EXPECT_EQ(TOutsideSchemes::KeptAnswer(Store.get(), QStringLiteral("ssh")), -1);

    Desktop.Answers = {{true, false}};
    EXPECT_TRUE(G.Open(nullptr, Ssh, Store.get()));
    ASSERT_EQ(Desktop.Started.size(), 1u);
    EXPECT_EQ(Desktop.Started[0], (QStringList{"xdg-open", "ssh://host/x%20y"}));

    // Kept: yes for wlx-foo, no for ssh; each is asked once and then never again.
    Desktop.Answers = {{true, true}, {false, true}};
    EXPECT_TRUE(G.Open(nullptr, Foo, Store.get()));
    EXPECT_FALSE(G.Open(nullptr, Ssh, Store.get()));
    EXPECT_EQ(Desktop.Questions.size(), 4u);
    EXPECT_TRUE(G.Open(nullptr, Foo, Store.get()));
    EXPECT_FALSE(G.Open(nullptr, Ssh, Store.get()));
    EXPECT_EQ(Desktop.Questions.size(), 4u);
    EXPECT_EQ(Desktop.Started.size(), 3u);
    EXPECT_EQ(Desktop.Started.back(), (QStringList{"xdg-open", "wlx-foo:bar"}));

    // The answers live in the option tree's own section and come back with it.
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("options.ini"));
    Store->SaveToFile(File);
    auto Again = NewStore();
    Again->LoadFromFile(File);
    EXPECT_EQ(TOutsideSchemes::KeptAnswer(Again.get(), QStringLiteral("wlx-foo")), 1);
    EXPECT_EQ(TOutsideSchemes::KeptAnswer(Again.get(), QStringLiteral("ssh")), 0);
    EXPECT_EQ(TOutsideSchemes::KeptAnswer(Again.get(), QStringLiteral("mailto")), -1);

    // Without a store the answer cannot be kept: asked again next time.
    Desktop.Answers = {{false, true}, {false, false}};
    EXPECT_FALSE(G.Open(nullptr, QUrl(QStringLiteral("mailto:a@b.cd")), nullptr));
    EXPECT_FALSE(G.Open(nullptr, QUrl(QStringLiteral("mailto:a@b.cd")), nullptr));
    EXPECT_EQ(Desktop.Questions.size(), 6u);

    // No program for the scheme, or an address the pages show: no question, nothing started.
    EXPECT_FALSE(G.Open(nullptr, QUrl(QStringLiteral("wlx-none:x")), Store.get()));
    EXPECT_FALSE(G.Open(nullptr, QUrl(QStringLiteral("http://127.0.0.1/")), Store.get()));
    EXPECT_EQ(Desktop.Questions.size(), 6u);
    EXPECT_EQ(Desktop.Started.size(), 3u);
}

// A page's links to other programs' schemes: the engine hands nothing on by itself, the user is
// asked after every listener of the request let it pass, and a listener that refuses (the
// window's mailer) ends it without a question.
TEST(OutsideSchemesTest, PageLinksToOtherProgramsAskFirst)
{
    TRecorder Requests;
    TTestServer Server([&Requests](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        Requests.Add(Head.split(' ').value(1));
        const QByteArray Page = "<html><head><title>Links</title></head><body>"
                                "<a id=ssh href='ssh://host/x'>s</a><a id=foo href='wlx-foo:bar'>f</a>"
                                "<a id=mail href='mailto:a@b.cd'>m</a></body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(Page.size()) + "\r\n\r\n" + Page);
    });
    TFakeDesktop Desktop;
    // Whatever the engine hands to the desktop by itself lands here instead of in a program.
    TUrlCatcher Catcher;
    for (const char* Scheme : {"ssh", "wlx-foo", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(Scheme), &Catcher, "Open");
    const auto Unset = qScopeGuard([] {
        for (const char* Scheme : {"ssh", "wlx-foo", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(Scheme));
    });

    QWebEngineProfile Profile;
    auto Store = NewStore();
    TEmbeddedWB B(&Profile);
    B.OutsideAnswers = Store.get();
    // The engine lets a page's link to another scheme out only after a user's click; the test
    // stands in for the click by letting every such link through.
    B.page()->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    // Stands in for the window's mailer, which takes mail addresses itself.
    QObject::connect(B.page(), &QWebEnginePage::navigationRequested, &B, [](QWebEngineNavigationRequest& R) {
        if (R.url().scheme() == QLatin1String("mailto"))
            R.reject();
    });
    bool Complete = false;
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl& URL, bool) { Complete = URL.path() == QLatin1String("/links"); };
    B.NavigateTo(QString::fromLatin1(Server.Base() + "/links"));
    ASSERT_TRUE(WaitUntil([&] { return Complete; }));
    const auto Click = [&](const char* Id) {
        B.page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(Id)),
                                QWebEngineScript::ApplicationWorld);
    };

    Desktop.Answers = {{false, false}};
    Click("ssh");
    ASSERT_TRUE(WaitUntil([&] { return Desktop.Questions.size() == 1; }));
    EXPECT_EQ(Desktop.Questions[0].Address, QStringLiteral("ssh://host/x"));
    EXPECT_EQ(Desktop.Questions[0].Program, QStringLiteral("Fake SSH"));
    EXPECT_TRUE(Desktop.Started.empty());

    Desktop.Answers = {{true, true}};
    Click("foo");
    ASSERT_TRUE(WaitUntil([&] { return Desktop.Started.size() == 1; }));
    EXPECT_EQ(Desktop.Started[0], (QStringList{"xdg-open", "wlx-foo:bar"}));
    // The kept yes: started again without a question.
    Click("foo");
    ASSERT_TRUE(WaitUntil([&] { return Desktop.Started.size() == 2; }));
    EXPECT_EQ(Desktop.Questions.size(), 2u);

    // The refused mail link asks nothing: it has been decided once the page's later request
    // has arrived, and the ssh link clicked after that is the next question.
    Click("mail");
    B.page()->runJavaScript(QStringLiteral("fetch('/sentinel'); 1"), QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(WaitUntil([&] {
        const auto R = Requests.Items();
        return std::count(R.begin(), R.end(), QByteArray("/sentinel")) == 1;
    }));
    Desktop.Answers = {{false, false}};
    Click("ssh");
    ASSERT_TRUE(WaitUntil([&] { return Desktop.Questions.size() == 3; }));
    EXPECT_EQ(Desktop.Questions[2].Scheme, QStringLiteral("ssh"));
    EXPECT_EQ(Desktop.Started.size(), 2u);
    EXPECT_TRUE(Catcher.URLs.isEmpty()) << Catcher.URLs.value(0).toString().toStdString();
    EXPECT_EQ(B.url().path(), QStringLiteral("/links"));
}

// The program named in the question is the desktop's choice for the scheme, by its name in the
// desktop entry; a scheme the desktop has no program for names none.
TEST(OutsideSchemesTest, TheDesktopsProgramIsNamedFromItsEntry)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("config")));
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("data/applications")));
    const auto Write = [&](const QString& Name, const QByteArray& Text) {
        QFile F(Dir.filePath(Name));
        return F.open(QIODevice::WriteOnly) && F.write(Text) == Text.size();
    };
    ASSERT_TRUE(Write(QStringLiteral("config/mimeapps.list"),
                      "[Default Applications]\nx-scheme-handler/wlx-test=wlx-fake-handler.desktop\n"
                      "x-scheme-handler/wlx-gone=wlx-gone.desktop\n"));
    ASSERT_TRUE(Write(QStringLiteral("data/applications/wlx-fake-handler.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Fake Handler\nName[ja]=偽の処理\nExec=/bin/true %u\n"
                      "MimeType=x-scheme-handler/wlx-test;\n"));
    ASSERT_TRUE(Write(QStringLiteral("data/applications/wlx-gone.desktop"),
                      "[Desktop Entry]\nType=Application\nExec=/bin/true %u\nMimeType=x-scheme-handler/wlx-gone;\n"));

    const char* const Names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS",
                                 "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};
    std::vector<std::pair<QByteArray, bool>> Saved;
    for (const char* N : Names)
        Saved.emplace_back(qgetenv(N), qEnvironmentVariableIsSet(N));
    const auto Restore = qScopeGuard([&] {
        for (size_t I = 0; I < std::size(Names); ++I)
            Saved[I].second ? qputenv(Names[I], Saved[I].first) : qunsetenv(Names[I]);
    });
    for (const char* N : Names)
        qunsetenv(N);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(Dir.filePath(QStringLiteral("none"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(Dir.filePath(QStringLiteral("none"))));

    EXPECT_EQ(DesktopSchemeHandler(QStringLiteral("wlx-test")), QStringLiteral("偽の処理"));
    EXPECT_EQ(DesktopSchemeHandler(QStringLiteral("WLX-TEST")), QStringLiteral("偽の処理"));
    EXPECT_EQ(DesktopSchemeHandler(QStringLiteral("wlx-gone")), QStringLiteral("wlx-gone.desktop"));
    EXPECT_TRUE(DesktopSchemeHandler(QStringLiteral("wlx-nothing")).isEmpty());
    EXPECT_TRUE(DesktopSchemeHandler(QStringLiteral("x y")).isEmpty());
}

#include "OutsideSchemesTest.moc"
