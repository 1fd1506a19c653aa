#pragma once
// A bus of the test's own: a dbus-daemon on a socket in a temporary folder, which any local user
// may reach (so a call from another uid gets as far as the object), ended with the test. Run
// gdbus against it with GdbusCall, which keeps the event loop of this process running, so an
// object of this process answers.

#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class TPrivateBus {
public:
    TPrivateBus()
    {
        QFile::setPermissions(FDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const QString Config = FDir.filePath(QStringLiteral("bus.conf"));
        QFile F(Config);
        if (!F.open(QIODevice::WriteOnly))
            return;
        F.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n <type>session</type>\n <listen>unix:path=" +
                QFile::encodeName(FDir.filePath(QStringLiteral("bus"))) +
                "</listen>\n <auth>EXTERNAL</auth>\n"
                " <policy context=\"default\">\n  <allow user=\"*\"/>\n  <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "  <allow eavesdrop=\"true\"/>\n  <allow own=\"*\"/>\n </policy>\n</busconfig>\n");
        F.close();
        FDaemon.setProgram(QStringLiteral("dbus-daemon"));
        FDaemon.setArguments({QStringLiteral("--config-file=") + Config, QStringLiteral("--print-address"),
                              QStringLiteral("--nofork")});
        FDaemon.start();
        if (!FDaemon.waitForStarted(30000))
            return;
        while (!FDaemon.canReadLine() && FDaemon.state() == QProcess::Running)
            FDaemon.waitForReadyRead(30000);
        Address = QString::fromUtf8(FDaemon.readLine()).trimmed();
        QFile::setPermissions(FDir.filePath(QStringLiteral("bus")), QFile::Permissions(0x7777));
    }
    ~TPrivateBus()
    {
        for (const QString& Name : FConnections)
            QDBusConnection::disconnectFromBus(Name);
        FDaemon.terminate();
        if (!FDaemon.waitForFinished(30000))
            FDaemon.kill();
        FDaemon.waitForFinished(30000);
    }
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    bool Running() const { return !Address.isEmpty(); }
    // A new connection of this process to the bus.
    QDBusConnection Connect()
    {
        static int Serial = 0;
        const QString Name = QStringLiteral("wlx-private-bus-%1").arg(++Serial);
        FConnections.append(Name);
        return QDBusConnection::connectToBus(Address, Name);
    }

    struct TCall {
        int ExitCode = -1;
        QString Out;
        QString Err;
        bool Ok() const { return ExitCode == 0; }
    };
    // gdbus call on the bus; Prefix goes before it (a command that runs gdbus as another user).
    TCall GdbusCall(const QString& Method, const QStringList& Args = {}, const QStringList& Prefix = {},
                    const QString& Dest = QStringLiteral("org.wendlarix.Wendlarix"),
                    const QString& Path = QStringLiteral("/API"),
                    const QString& Interface = QStringLiteral("org.wendlarix.Wendlarix.API")) const
    {
        QStringList Line = Prefix;
        Line << QStringLiteral("gdbus") << QStringLiteral("call") << QStringLiteral("--address") << Address
             << QStringLiteral("--dest") << Dest << QStringLiteral("--object-path") << Path
             << QStringLiteral("--method") << Interface + u'.' + Method;
        Line << Args;
        QProcess P;
        P.setProgram(Line.takeFirst());
        P.setArguments(Line);
        P.start();
        TCall R;
        if (!P.waitForStarted(30000))
            return R;
        WaitUntil([&] { return P.state() == QProcess::NotRunning; }, 60000);
        R.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
        R.Out = QString::fromUtf8(P.readAllStandardOutput()).trimmed();
        R.Err = QString::fromUtf8(P.readAllStandardError()).trimmed();
        return R;
    }

    QString Address;

private:
    QTemporaryDir FDir;
    QProcess FDaemon;
    QStringList FConnections;
};
