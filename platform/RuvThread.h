#pragma once
// TThread: the worker thread of the class library on QThread. A thread is created suspended
// (not started) and Resume starts it. Terminate asks it to stop: Execute polls Terminated() and
// a subclass may override TerminateRequested to abort a blocking wait (a socket) at once.
// When Execute has returned, OnTerminate runs on the main thread (a queued call), and then a
// thread with FreeOnTerminate deletes itself (deleteLater).

#include "platform/SysUtils.h"

#include <QThread>
#include <atomic>
#include <functional>

WLX_EXCEPTION(EThread, Exception);

class TThread : public QThread {
    Q_OBJECT
public:
    // The object lives on the thread that creates it, which must be the main thread for
    // OnTerminate to run there.
    TThread();
    ~TThread() override;

    virtual QString ClassName() const { return QStringLiteral("TThread"); }

    // Starts a suspended thread; EThread when it was started before.
    void Resume();
    // Not started yet.
    bool Suspended() const { return !FStarted.load(); }
    // Asks the thread to stop (callable from any thread).
    void Terminate();
    bool Terminated() const { return isInterruptionRequested(); }
    // Execute has returned.
    bool Finished() const { return FFinished.load(); }

    // Runs on the main thread after Execute has returned, before a FreeOnTerminate thread is
    // deleted.
    std::function<void(TThread* Sender)> OnTerminate;
    bool FreeOnTerminate = true;
    // The message of an exception that escaped Execute (empty when none).
    QString FatalException() const;

    // Set when the program is shutting down: thread queues then start nothing new.
    static bool ApplicationTerminated();
    static void SetApplicationTerminated(bool Value);

protected:
    virtual void Execute() = 0;
    // Called by Terminate on the calling thread; overrides must be safe from any thread.
    virtual void TerminateRequested() {}

private:
    void run() final;
    void DoTerminate();

    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    QString FFatal;  // written by the worker before it finishes, read after
};
