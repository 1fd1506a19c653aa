// Draws the picture of Wendlarix that the README shows: the program itself, started with a
// local page in a home of its own, grabbed from the screen once the page has its title.
// Usage: wendlarix_shot FILE.png WENDLARIX [--ask-default-browser] (under a display of 1024 x 768,
// e.g. QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24"). With --ask-default-browser
// the options are a new user's, whose home names no web browser: the picture shows the question
// of the first start over the window.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <unistd.h>

namespace {

const QString Title = QStringLiteral("Wendlarix へようこそ");

const char* const Page = R"(<!DOCTYPE html>
<html lang="ja"><head><meta charset="utf-8"><title>Wendlarix へようこそ</title>
<style>
body { font-family: "Noto Sans CJK JP", sans-serif; background: #f5f7fa; color: #222; margin: 40px; }
h1 { color: #2a5caa; font-size: 32px; margin: 0 0 20px; }
div { background: #fff; border: 1px solid #ccd; border-radius: 4px; padding: 12px 24px; }
</style></head>
<body><h1>Wendlarix</h1><div><p>ローカルのページを表示しています。</p>
<p>This page is a local file opened from the command line.</p></div></body></html>
)";

// A port of the loopback interface that was free a moment ago.
quint16 FreePort()
{
    QTcpServer S;
    S.listen(QHostAddress::LocalHost, 0);
    return S.serverPort();
}

// Whether the engine's page list on Port holds a page titled Title.
bool PageShown(QNetworkAccessManager& Net, quint16 Port)
{
    QNetworkReply* R = Net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json").arg(Port))));
    QEventLoop Loop;
    QObject::connect(R, &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    Loop.exec();
    const QJsonArray Pages = QJsonDocument::fromJson(R->readAll()).array();
    R->deleteLater();
    for (const QJsonValue& P : Pages)
        if (P.toObject().value(QStringLiteral("title")).toString() == Title)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    const QStringList Args = App.arguments();
    QTextStream Err(stderr);
    const bool AskDefaultBrowser = Args.size() == 4 && Args[3] == u"--ask-default-browser";
    if (Args.size() != 3 && !AskDefaultBrowser) {
        Err << "usage: wendlarix_shot FILE.png WENDLARIX [--ask-default-browser]\n";
        return 2;
    }
    // A home of its own: the user's data is neither read nor written, and the data folder
    // exists, so the program does not ask where to keep it; its options have the default-browser
    // question answered, so the picture is of the window alone.
    QTemporaryDir Home;
    const QString Data = Home.filePath(QStringLiteral(".local/share/Quendrel/Wendlarix"));
    const QString Runtime = Home.filePath(QStringLiteral("runtime"));
    QFile File(Home.filePath(QStringLiteral("welcome.html")));
    QFile Options(Data + QStringLiteral("/Wendlarix.ini"));
    if (!Home.isValid() || !QDir().mkpath(Data) || !QDir().mkpath(Runtime) ||
        (!AskDefaultBrowser && (!Options.open(QIODevice::WriteOnly) || Options.write("[General]\nAskDefaultBrowser=False\n") < 0)) ||
        !File.open(QIODevice::WriteOnly) || File.write(Page) < 0) {
        Err << "wendlarix_shot: no temporary folder\n";
        return 1;
    }
    File.close();
    Options.close();
    QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const quint16 Port = FreePort();
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("HOME"), Home.path());
    Env.insert(QStringLiteral("XDG_DATA_HOME"), Home.filePath(QStringLiteral(".local/share")));
    Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.filePath(QStringLiteral(".config")));
    Env.insert(QStringLiteral("XDG_CACHE_HOME"), Home.filePath(QStringLiteral(".cache")));
    Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
    Env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QStringLiteral("127.0.0.1:%1").arg(Port));
    Env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
    // The engine's sandbox cannot run as root; it is switched off only then, as ./run.sh does.
    if (::geteuid() == 0)
        Env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QString(Env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")) + QStringLiteral(" --no-sandbox")).trimmed());
    QProcess Program;
    Program.setProcessEnvironment(Env);
    Program.setProcessChannelMode(QProcess::ForwardedChannels);
    Program.start(Args[2], {File.fileName()});
    if (!Program.waitForStarted()) {
        Err << "wendlarix_shot: cannot start " << Args[2] << "\n";
        return 1;
    }
    const auto Stop = [&] {
        Program.terminate();
        if (!Program.waitForFinished(30000))
            Program.kill();
    };
    QNetworkAccessManager Net;
    bool Shown = false;
    for (int Try = 0; Try < 600 && !Shown && Program.state() == QProcess::Running; ++Try) {
        QTest::qWait(100);
        Shown = PageShown(Net, Port);
    }
    if (!Shown) {
        Err << "wendlarix_shot: the page did not show\n";
        Stop();
        return 1;
    }
    // The page paints after its title has come; the question comes on a turn after the window
    // shows.
    QTest::qWait(AskDefaultBrowser ? 4000 : 1500);
    const QPixmap Shot = QGuiApplication::primaryScreen()->grabWindow(0);
    Stop();
    if (Shot.isNull() || !Shot.save(Args[1])) {
        Err << "wendlarix_shot: cannot write " << Args[1] << "\n";
        return 1;
    }
    return 0;
}
