#pragma once
// What the benchmarks that load pages share: a loopback server whose pages carry their path as
// title, the engine's environment (a private runtime folder, the switches it needs as root) and
// one engine profile.
#include "support/TestServer.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <memory>
#include <unistd.h>

struct TPageBenchBase {
    TPageBenchBase()
        : Server([](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              const QByteArray Body = "<html><head><title>" + Head.split(' ').value(1) +
                                      "</title></head><body><p>page</p></body></html>";
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
          })
    {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", geteuid() == 0 ? "--no-sandbox --disable-gpu" : "--disable-gpu");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        QFile::setPermissions(Runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Profile = std::make_unique<QWebEngineProfile>();
    }
    // The addresses /p0 … /p<Count-1> of the server.
    QStringList PageURLs(int Count) const
    {
        QStringList URLs;
        for (int I = 0; I < Count; ++I)
            URLs.append(QString::fromLatin1(Server.Base() + "/p" + QByteArray::number(I)));
        return URLs;
    }

    QTemporaryDir Runtime;
    TTestServer Server;
    std::unique_ptr<QWebEngineProfile> Profile;
};
