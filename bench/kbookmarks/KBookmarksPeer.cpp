// The peer of the XBEL save and read benchmarks: KDE's bookmark library (Qt 5, so a program of
// its own) loads an XBEL file once and saves it to another file Rounds times, as its manager
// saves a user's bookmarks; with --read it reads the file Rounds times instead, each time by a
// manager of its own over a copy of the file made before the clock starts (a manager reads its
// file once), as a program that starts with the user's bookmarks reads them. Prints the
// milliseconds of each save or read on one line, separated by spaces; exits with 1 and a
// message on stderr when the file does not load or a save fails.
//
//     wlx_kbookmarks_peer INPUT.xml OUTPUT.xml ROUNDS
//     wlx_kbookmarks_peer --read INPUT.xml ROUNDS

#include <KBookmarkManager>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

int ReadRounds(const QString& Input, int Rounds)
{
    QFile In(Input);
    if (!In.open(QIODevice::ReadOnly) || Rounds < 1) {
        std::fprintf(stderr, "wlx_kbookmarks_peer: no file %s or no rounds\n", qPrintable(Input));
        return 1;
    }
    const QByteArray Bytes = In.readAll();
    QTextStream Out(stdout);
    for (int R = 0; R < Rounds; ++R) {
        const QString Copy = Input + QStringLiteral(".read%1.xml").arg(R);
        QFile C(Copy);
        if (!C.open(QIODevice::WriteOnly) || C.write(Bytes) != Bytes.size()) {
            std::fprintf(stderr, "wlx_kbookmarks_peer: cannot write %s\n", qPrintable(Copy));
            return 1;
        }
        C.close();
        QElapsedTimer T;
        T.start();
        KBookmarkManager* Manager = KBookmarkManager::managerForFile(Copy, QString());
        // The document is parsed when first asked for.
        const bool Read = !Manager->root().first().isNull();
        const double Ms = double(T.nsecsElapsed()) / 1e6;
        // One document at a time in memory.
        delete Manager;
        QFile::remove(Copy);
        if (!Read) {
            std::fprintf(stderr, "wlx_kbookmarks_peer: %s holds no bookmarks\n", qPrintable(Input));
            return 1;
        }
        Out << (R ? " " : "") << Ms;
    }
    Out << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    const QStringList Args = App.arguments();
    if (Args.size() == 4 && Args[1] == QLatin1String("--read"))
        return ReadRounds(Args[2], Args[3].toInt());
    if (Args.size() != 4) {
        std::fprintf(stderr, "usage: wlx_kbookmarks_peer INPUT.xml OUTPUT.xml ROUNDS | --read INPUT.xml ROUNDS\n");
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
