// A second termination signal shortens the end of the session, never below the temporaries'
// removal and the save in progress. Each case runs in a child process of its own (the test
// program started again, so no window of an earlier test has done its clean-up there), which it
// ends; the child writes its marks into the parent's folder, named in its environment.
#include "browser/window/ProgramEnd.h"

#include "support/StoreTesting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

void Mark(const QByteArray& Name)
{
    const int Fd = ::open(Name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (Fd < 0 || ::write(Fd, "x", 1) != 1)
        std::abort();
    ::close(Fd);
}

}  // namespace

TEST(ProgramEndTest, ASecondSignalEndsAfterTheTemporariesAndTheSaveInProgress)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir Own;
    const QString Root = qEnvironmentVariable("WLX_PROGRAM_END_MARKS", Own.path());
    qputenv("WLX_PROGRAM_END_MARKS", QFile::encodeName(Root));
    const QDir Dir(Root);
    const QString Cleaned = Dir.filePath(QStringLiteral("cleaned"));
    const QString Saved = Dir.filePath(QStringLiteral("saved"));
    const QString After = Dir.filePath(QStringLiteral("after"));
    const struct {
        const char* Name;
        int Second, Code;
        bool InStep, CleanedBefore, Saves;
    } Cases[] = {
        // During a save: the save ends, then the temporaries go and the process ends.
        {"in a save", SIGTERM, 128 + SIGTERM, true, false, true},
        // Between steps, before the close removed the temporaries: the main thread removes them.
        {"before the clean-up", SIGINT, 128 + SIGINT, false, false, false},
        // Between steps after the clean-up: the handler ends the process itself.
        {"after the clean-up", SIGHUP, 128 + SIGHUP, false, true, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        QFile::remove(Cleaned);
        QFile::remove(Saved);
        QFile::remove(After);
        EXPECT_EXIT(
            {
                SetEndCleanup([&] { Mark(QFile::encodeName(Cleaned)); });
                if (!NoteTerminationSignal(SIGTERM))
                    std::exit(1);
                if (C.CleanedBefore) {
                    RunEndCleanup();
                    MarkEndCleanupDone();
                }
                if (C.InStep) {
                    const TEndStep Step;
                    NoteTerminationSignal(C.Second);
                    // Cleaned only after the save: nothing ran before the step's end.
                    if (::access(QFile::encodeName(Cleaned).constData(), F_OK) == 0)
                        std::exit(2);
                    Mark(QFile::encodeName(Saved));
                } else {
                    NoteTerminationSignal(C.Second);
                    EndAtOnceWhenIdle();
                }
                Mark(QFile::encodeName(After));
                std::exit(0);
            },
            ::testing::ExitedWithCode(C.Code), "");
        EXPECT_TRUE(QFileInfo::exists(Cleaned));
        EXPECT_EQ(ReadFileBytes(Cleaned), "x") << "removed once";
        EXPECT_EQ(QFileInfo::exists(Saved), C.Saves);
        EXPECT_FALSE(QFileInfo::exists(After));
    }
}
