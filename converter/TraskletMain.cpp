#include "converter/TraskletMain.h"

#include "converter/BatchMode.h"
#include "converter/DovetraskOptions.h"
#include "converter/MainForm.h"

#include "RUV/RuvPaths.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

int RunHidden(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    QTextStream Err(stderr);
    try {
        const TCommandLine Line = ParseCommandLine(App.arguments().mid(1));
        return ExitStatusOf(RunHiddenBatch(Line, GetExePath(), DovetraskOptionsFileName(), Err));
    } catch (const std::exception& E) {
        Err << QStringLiteral("trasklet: ") << QString::fromUtf8(E.what()) << Qt::endl;
    } catch (...) {
        Err << QStringLiteral("trasklet: unexpected error") << Qt::endl;
    }
    return 1;
}

int RunWindow(int argc, char** argv)
{
    QApplication App(argc, argv);
    TformMain Form(DovetraskOptionsFileName(), GetExePath() + QStringLiteral("plugin/"), GetExePath());
    if (const std::optional<int> Status = Form.ProcessCommandLine(App.arguments().mid(1)))
        return *Status;
    Form.show();
    return App.exec();
}

}  // namespace

int TraskletMain(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(HelpText().toUtf8().constData(), stdout);
        return 0;
    }
    // Which kind of run this is decides whether a display is needed, so it is judged from the
    // raw arguments before any application object exists.
    if (argc >= 4) {
        const QString P1 = QString::fromLocal8Bit(argv[1]).toLower();
        if (P1 == u"-x" || P1 == u"-b")
            return RunHidden(argc, argv);
    }
    try {
        return RunWindow(argc, argv);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "trasklet: %s\n", E.what());
    } catch (...) {
        std::fputs("trasklet: unexpected error\n", stderr);
    }
    return 1;
}
