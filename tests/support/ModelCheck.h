#pragma once
// Runs QAbstractItemModelTester over a model for as long as the object lives and collects what
// it reports, so a test can expect no failures after a scripted change.
#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QStringList>

#include <memory>

class TModelCheck {
public:
    explicit TModelCheck(QAbstractItemModel* Model)
    {
        Current() = this;
        FPrevious = qInstallMessageHandler(&TModelCheck::Handler);
        FTester = std::make_unique<QAbstractItemModelTester>(Model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~TModelCheck()
    {
        FTester.reset();
        qInstallMessageHandler(FPrevious);
        Current() = nullptr;
    }
    // The tester's reports so far.
    const QStringList& Failures() const { return FFailures; }

private:
    static TModelCheck*& Current()
    {
        static TModelCheck* C = nullptr;
        return C;
    }
    static void Handler(QtMsgType Type, const QMessageLogContext& Context, const QString& Msg)
    {
        if (Current() && Context.category && QByteArray(Context.category) == "qt.modeltest" && Type >= QtWarningMsg) {
            Current()->FFailures << Msg;
            return;
        }
        if (Current() && Current()->FPrevious)
            Current()->FPrevious(Type, Context, Msg);
    }

    QtMessageHandler FPrevious = nullptr;
    std::unique_ptr<QAbstractItemModelTester> FTester;
    QStringList FFailures;
};
