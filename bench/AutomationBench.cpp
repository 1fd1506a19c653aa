// 1,000 GetTitle calls to the automation object over a private bus, beside 1,000 calls of an
// empty method of a minimal service on the same bus in the same run: what the object adds to
// the bus round trip (the uid and script gate, the page lookup by ID).
#include "browser/automation/AutomationApi.h"
#include "support/PrivateBus.h"
#include "support/FakeAutomationContext.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Calls = 1000;

class TEmptyService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.wendlarix.Bench.Empty")
public Q_SLOTS:
    void Ping() {}
};

// The bus, and the two services answered by a thread of their own while the benchmark's thread
// makes blocking calls.
struct TBenchBus {
    TPrivateBus Bus;
    QThread Worker;
    TFakeAutomationContext Context;
    std::unique_ptr<TAPI> Api;
    std::unique_ptr<TEmptyService> Empty;
    QDBusConnection Server{QString()};
    QDBusConnection Client{QString()};

    TBenchBus()
    {
        if (!Bus.Running())
            return;
        Context.Pages.push_back(TFakeAutomationContext::Page(7, QStringLiteral("http://a/"), QStringLiteral("A title")));
        Context.Active = 0;
        Api = std::make_unique<TAPI>(Context);
        Empty = std::make_unique<TEmptyService>();
        Worker.start();
        Api->moveToThread(&Worker);
        Empty->moveToThread(&Worker);
        Server = Bus.Connect();
        Server.registerObject(AutomationObjectPath, Api.get(), QDBusConnection::ExportAllSlots);
        Server.registerService(AutomationServiceName);
        Server.registerObject(QStringLiteral("/Empty"), Empty.get(), QDBusConnection::ExportAllSlots);
        Server.registerService(QStringLiteral("org.wendlarix.Bench"));
        Client = Bus.Connect();
    }
    ~TBenchBus()
    {
        Worker.quit();
        Worker.wait();
    }
};

TBenchBus& BenchBus()
{
    static TBenchBus B;
    return B;
}

void Run(benchmark::State& State, const QDBusMessage& Message, const char* Expect)
{
    TBenchBus& B = BenchBus();
    if (!B.Bus.Running()) {
        State.SkipWithError("dbus-daemon did not start");
        return;
    }
    for (auto _ : State)
        for (int I = 0; I < Calls; ++I) {
            const QDBusMessage Reply = B.Client.call(Message);
            if (Reply.type() != QDBusMessage::ReplyMessage ||
                (Expect && Reply.arguments().value(0).toString() != QLatin1String(Expect))) {
                State.SkipWithError(qPrintable(Reply.errorMessage()));
                return;
            }
        }
    State.SetItemsProcessed(State.iterations() * Calls);
}

void BM_AutomationGetTitle(benchmark::State& State)
{
    QDBusMessage M = QDBusMessage::createMethodCall(AutomationServiceName, AutomationObjectPath, AutomationInterfaceName,
                                                    QStringLiteral("GetTitle"));
    M << 7;
    Run(State, M, "A title");
}
BENCHMARK(BM_AutomationGetTitle)->Unit(benchmark::kMillisecond);

void BM_EmptyServiceMethod(benchmark::State& State)
{
    const QDBusMessage M = QDBusMessage::createMethodCall(QStringLiteral("org.wendlarix.Bench"), QStringLiteral("/Empty"),
                                                          QStringLiteral("org.wendlarix.Bench.Empty"), QStringLiteral("Ping"));
    Run(State, M, nullptr);
}
BENCHMARK(BM_EmptyServiceMethod)->Unit(benchmark::kMillisecond);

}  // namespace

#include "AutomationBench.moc"
