#pragma once
// Helpers shared by the fuzz targets. A parser may refuse its input by raising one of the
// library's exceptions; that is the expected answer to bad input. An assertion, an access
// violation or a list index out of range is a fault in the parser, and so is any exception
// that is not the library's: each aborts, so libFuzzer (and the corpus replay) report it.

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The input as bytes (a deep copy: the parsers may keep what they are handed).
inline QByteArray FuzzBytes(const uint8_t* Data, size_t Size)
{
    return QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size));
}

[[noreturn]] inline void FuzzFault(const char* What)
{
    std::fprintf(stderr, "fuzz target fault: %s\n", What);
    std::fflush(stderr);
    std::abort();
}

// Runs Step; a refusal by the library's exception is expected, anything else is a fault.
template <class F>
void FuzzRun(F&& Step)
{
    try {
        Step();
    } catch (const EAssertionFailed& E) {
        FuzzFault(qPrintable(QStringLiteral("EAssertionFailed: ") + E.Message()));
    } catch (const EAccessViolation& E) {
        FuzzFault(qPrintable(QStringLiteral("EAccessViolation: ") + E.Message()));
    } catch (const EListError& E) {
        FuzzFault(qPrintable(QStringLiteral("EListError: ") + E.Message()));
    } catch (const Exception&) {
        // refused: expected for malformed input
    } catch (const std::exception& E) {
        FuzzFault(E.what());
    }
}

// Aborts when a reading loop has made more steps than its input has bytes (plus Slack): a
// reader that stops making progress is a fault, found at once instead of as a time-out.
inline void FuzzStep(size_t& Steps, size_t Size, size_t Slack = 2)
{
    if (++Steps > Size + Slack)
        FuzzFault("reader makes no progress");
}

// The application object of a target that draws or reads pictures, made once from
// LLVMFuzzerInitialize (libFuzzer's own arguments are not the application's); offscreen unless
// the environment names a platform.
template <class TApp>
TApp* NewFuzzApplication(const char* Name)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::string Program(Name);
    static int Count = 1;
    static char* Args[] = {Program.data(), nullptr};
    return new TApp(Count, Args);
}
