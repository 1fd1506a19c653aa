// The floor of the start-up benchmark: the least a Qt program does to show pages in tabs. One
// window with a QTabWidget of plain QWebEngineViews, one tab per address of the command line, on
// a named profile that keeps its storage and cache on disk in the user's data folder, as
// Wendlarix's profile does (Qt's default profile keeps nothing on disk, and starts faster). A second start with the same runtime folder hands its addresses to the
// running one over a local socket and ends, as the browsers' own hand-off does.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>

namespace {

QString ServerName()
{
    QString Runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (Runtime.isEmpty())
        Runtime = QDir::tempPath();
    return QDir(Runtime).filePath(QStringLiteral("wlx-plainviews.sock"));
}

// Hands Addresses to a running instance; false when none answers.
bool HandOff(const QStringList& Addresses)
{
    QLocalSocket Socket;
    Socket.connectToServer(ServerName());
    if (!Socket.waitForConnected(2000))
        return false;
    Socket.write(Addresses.join(QLatin1Char('\n')).toUtf8() + '\n');
    Socket.flush();
    Socket.disconnectFromServer();
    if (Socket.state() != QLocalSocket::UnconnectedState)
        Socket.waitForDisconnected(2000);
    return true;
}

class TPlainWindow : public QMainWindow {
public:
    explicit TPlainWindow(QWebEngineProfile* Profile) : FProfile(Profile)
    {
        setCentralWidget(FTabs);
        resize(1024, 768);
    }
    void Open(const QString& Address)
    {
        auto* View = new QWebEngineView(FProfile, FTabs);
        const int Tab = FTabs->addTab(View, Address);
        connect(View, &QWebEngineView::titleChanged, FTabs, [this, View](const QString& Title) {
            FTabs->setTabText(FTabs->indexOf(View), Title);
        });
        View->load(QUrl::fromUserInput(Address));
        FTabs->setCurrentIndex(Tab);
    }

private:
    QWebEngineProfile* FProfile;
    QTabWidget* FTabs = new QTabWidget(this);
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    QStringList Addresses = App.arguments().mid(1);
    if (HandOff(Addresses))
        return 0;

    // Outlives the window and its pages.
    QWebEngineProfile Profile(QStringLiteral("PlainViews"));
    const QString Data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    Profile.setPersistentStoragePath(Data + QStringLiteral("/QtWebEngine"));
    Profile.setCachePath(Data + QStringLiteral("/QtWebEngine/Cache"));
    TPlainWindow Window(&Profile);
    QLocalServer::removeServer(ServerName());
    QLocalServer Server;
    if (!Server.listen(ServerName()))
        qWarning("wlx_plainviews: no hand-off socket: %s", qPrintable(Server.errorString()));
    QObject::connect(&Server, &QLocalServer::newConnection, &Window, [&Server, &Window] {
        while (QLocalSocket* Socket = Server.nextPendingConnection()) {
            auto Read = [Socket, &Window] {
                while (Socket->canReadLine()) {
                    const QString Line = QString::fromUtf8(Socket->readLine()).trimmed();
                    if (!Line.isEmpty())
                        Window.Open(Line);
                }
            };
            QObject::connect(Socket, &QLocalSocket::readyRead, &Window, Read);
            QObject::connect(Socket, &QLocalSocket::disconnected, Socket, [Socket, Read] {
                Read();
                Socket->deleteLater();
            });
            Read();
        }
    });
    for (const QString& A : Addresses)
        Window.Open(A);
    Window.show();
    return App.exec();
}
