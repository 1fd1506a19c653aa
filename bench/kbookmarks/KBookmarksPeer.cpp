// The peer of the XBEL save benchmark: KDE's bookmark library (Qt 5, so a program of its own)
// loads an XBEL file once and saves it to another file Rounds times, as its manager saves a
// user's bookmarks. Prints the milliseconds of each save on one line, separated by spaces; exits
// with 1 and a message on stderr when the file does not load or a save fails.
//
//     wlx_kbookmarks_peer INPUT.xml OUTPUT.xml ROUNDS

#include <KBookmarkManager>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    const QStringList Args = App.arguments();
    if (Args.size() != 4) {
        std::fprintf(stderr, "usage: wlx_kbookmarks_peer INPUT.xml OUTPUT.xml ROUNDS\n");
        return 2;
    }
    const QString Input = Args[1], Output = Args[2];
    const int Rounds = Args[3].toInt();
    if (!QFile::exists(Input) || Rounds < 1) {
        std::fprintf(stderr, "wlx_kbookmarks_peer: no file %s or no rounds\n", qPrintable(Input));
        return 1;
    }
    KBookmarkManager* Manager = KBookmarkManager::managerForFile(Input, QString());
    // The document is parsed when first asked for; the saves time only the saving.
    if (Manager->root().first().isNull()) {
        std::fprintf(stderr, "wlx_kbookmarks_peer: %s holds no bookmarks\n", qPrintable(Input));
        return 1;
    }
    QTextStream Out(stdout);
    for (int R = 0; R < Rounds; ++R) {
        QElapsedTimer T;
        T.start();
        if (!Manager->saveAs(Output, false)) {
            std::fprintf(stderr, "wlx_kbookmarks_peer: the save to %s failed\n", qPrintable(Output));
            return 1;
        }
        Out << (R ? " " : "") << double(T.nsecsElapsed()) / 1e6;
    }
    Out << "\n";
    return 0;
}
