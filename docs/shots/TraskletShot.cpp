// Draws the picture of the Trasklet window that the README shows: the first page with the
// plug-ins given on the command line listed and the first one selected.
// Usage: trasklet_shot FILE.png PLUGIN.bcp... (under a display, e.g. QT_QPA_PLATFORM=xcb xvfb-run -a).
#include "docs/shots/ShotSupport.h"
#include "converter/MainForm.h"
#include "converter/PluginReader.h"
#include "converter/TraskletMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Trasklet;

int main(int argc, char** argv)
{
    // The plug-in list is read by reader processes: this program, started as Trasklet's reader.
    if (argc > 1 && QByteArray(argv[1]) == PluginReaderSwitch)
        return TraskletMain(argc, argv);
    QApplication App(argc, argv);
    SetPluginReaderProgram(QCoreApplication::applicationFilePath());
    const QStringList Args = App.arguments();
    QTextStream Err(stderr);
    if (Args.size() < 3) {
        Err << "usage: trasklet_shot FILE.png PLUGIN.bcp...\n";
        return 2;
    }
    // A program folder of its own, so the user's options are neither read nor written; the
    // plug-ins are copied in with the mode the loader accepts.
    QTemporaryDir Program;
    const QString PluginDir = Program.filePath(QStringLiteral("plugin"));
    if (!Program.isValid() || !QDir().mkpath(PluginDir)) {
        Err << "trasklet_shot: no temporary folder\n";
        return 1;
    }
    for (int I = 2; I < Args.size(); ++I) {
        const QString Target = PluginDir + u'/' + QFileInfo(Args[I]).fileName();
        if (!QFile::copy(Args[I], Target)
            || !QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup
                                                  | QFile::ReadOther | QFile::ExeOther)) {
            Err << "trasklet_shot: cannot copy " << Args[I] << "\n";
            return 1;
        }
    }

    TformMain Form(Program.filePath(QStringLiteral("trasklet.ini")), PluginDir + u'/', Program.path() + u'/');
    Form.SelectPlugin(0, 0);
    Form.show();
    if (!ShotShown(Form))
        return 1;
    QTest::qWait(500);
    if (!SaveShot(Form, Args[1]))
        return 1;
    return 0;
}
