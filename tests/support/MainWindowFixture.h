#pragma once
// The main window under test with its pages: a private runtime folder for the instance registry,
// one WebEngine profile for the suite (pages go before it), and a loopback server whose pages
// are looked up by path. Request paths are recorded with their query bytes as they arrived.

#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "controls/FlatTabs.h"
#include "support/QuietStart.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <map>
#include <memory>
#include <mutex>

// Serves text/html pages by path (the query ignored); other paths get an empty 404.
class TPageServer {
public:
    TPageServer()
        : FServer([this](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              const QByteArray Target = Head.split(' ').value(1);
              Requests.Add(Target);
              const QByteArray Path = Target.left(Target.indexOf('?') < 0 ? Target.size() : Target.indexOf('?'));
              QByteArray Body;
              bool Found = false;
              {
                  std::lock_guard<std::mutex> G(FLock);
                  const auto It = FPages.find(Path);
                  if (It != FPages.end()) {
                      Body = It->second;
                      Found = true;
                  }
              }
              if (!Found) {
                  C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                  return;
              }
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                     "Cache-Control: no-store\r\nContent-Length: " +
                     QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
          })
    {
    }
    void Page(const QByteArray& Path, const QByteArray& Body)
    {
        std::lock_guard<std::mutex> G(FLock);
        FPages[Path] = Body;
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    int Count(const QByteArray& Target)
    {
        const auto R = Requests.Items();
        return int(std::count(R.begin(), R.end(), Target));
    }
    TRecorder Requests;

private:
    std::mutex FLock;
    std::map<QByteArray, QByteArray> FPages;
    TTestServer FServer;
};

class MainWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Runtime = new QTemporaryDir;
        QFile::setPermissions(Runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime->path()));
        Profile = new QWebEngineProfile;
    }
    static void TearDownTestSuite()
    {
        delete Profile;
        delete Runtime;
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // A window that is not shown: its housekeeping timer stays stopped, tests tick it.
    std::unique_ptr<TformMain> NewWindow()
    {
        static int Serial = 0;
        return KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList(), nullptr,
                                                          QStringLiteral("wlx-test-%1.appinst").arg(++Serial)));
    }

    static TEmbeddedWB* Tab(TformMain& Main, int Index)
    {
        return static_cast<TEmbeddedWB*>(Main.Pages().TabStrip()->Tabs()->Objects(Index));
    }
    static QStringList TabURLs(TformMain& Main)
    {
        QStringList R;
        for (int I = 0; I < Main.Pages().TabStrip()->Tabs()->Count(); ++I)
            R.append(Tab(Main, I)->NavigatedURL().toString());
        return R;
    }
    // Runs Script in the page's own world and waits for its answer. An answer that comes after
    // the wait gave up (or when the page goes) finds its own state, not this frame's.
    static QVariant Eval(TEmbeddedWB* B, const QString& Script)
    {
        const auto Answer = std::make_shared<std::pair<QVariant, bool>>();
        B->page()->runJavaScript(Script, QWebEngineScript::MainWorld, [Answer](const QVariant& V) {
            Answer->first = V;
            Answer->second = true;
        });
        WaitUntil([&] { return Answer->second; }, 20000);
        return Answer->first;
    }
    // Waits until the page has drawn its frames: input sent to a page before that can be dropped
    // by the engine.
    static bool Painted(TEmbeddedWB* B)
    {
        // The engine hands back no promise's value, so the frames leave a mark that is asked for.
        Eval(B, QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => { window.wlxPainted = true; })); 0"));
        return WaitUntil([&] { return Eval(B, QStringLiteral("window.wlxPainted === true")).toBool(); });
    }
    static bool Loaded(TformMain& Main, TEmbeddedWB* B, const QString& Title)
    {
        return WaitUntil([&] { return B->DocumentTitle() == Title && !B->page()->isLoading(); });
    }

    static inline QTemporaryDir* Runtime = nullptr;
    static inline QWebEngineProfile* Profile = nullptr;
};
