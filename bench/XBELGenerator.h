#pragma once
// An XBEL document shaped like the bookmark files users load: nested folders of 50 items,
// Japanese titles, addresses with queries, and an info block on every third bookmark. The
// same seed gives the same bytes, so runs compare.

#include "platform/Classes.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <string>

namespace benchmark {
class State;
}

// A UTF-8 XBEL document with Bookmarks bookmarks (folders of 50 bookmarks, grouped into
// folders of 50 folders), declaration and DOCTYPE included.
QByteArray MakeXBELDocument(int Bookmarks);

// The baseline reader: every element, attribute value and text run taken as a QString, as a
// reader that builds something would take them. False when the document does not scan.
bool ScanWithQXmlStreamReader(const QByteArray& Bytes);

// The benchmarks' document: WLX_BENCH_XBEL_BOOKMARKS bookmarks (10,000 when unset), made once.
int BenchXBELBookmarks();
const QByteArray& BenchXBELDocument();
// The document of a benchmark that takes the bookmark count as its argument, made once per size.
const QByteArray& BenchXBELDocumentOf(int Bookmarks);
// Bytes processed per iteration and the document's size and bookmark count as counters.
void SetXBELCounters(benchmark::State& State);
void SetXBELCounters(benchmark::State& State, int Bookmarks);
// A baseline scan and Load of the benchmarks' document in every iteration, timed apart, so that
// both see the same machine load; what Load answers is freed outside the timed part. Counters
// ScanMs, <Name>Ms and <Name>PerScan (the goal's ratio), beside those of SetXBELCounters.
void RunLoadPerScan(benchmark::State& State, const std::string& Name,
                    const std::function<std::shared_ptr<void>(const QByteArray& Bytes)>& Load);

// A read-only stream over bytes held elsewhere, without a copy of them: a load from it holds
// only what a load from the file holds (a file's bytes belong to the page cache, not to the
// process), as the scan reads the same bytes in place.
class TBenchBytesStream : public TStream {
public:
    explicit TBenchBytesStream(const QByteArray& Bytes) : FBytes(Bytes) {}
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, int Origin) override;
    int64_t Size() override { return FBytes.size(); }

private:
    const QByteArray& FBytes;
    int64_t FPosition = 0;
};
