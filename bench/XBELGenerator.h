#pragma once
// An XBEL document shaped like the bookmark files users load: nested folders of 50 items,
// Japanese titles, addresses with queries, and an info block on every third bookmark. The
// same seed gives the same bytes, so runs compare.

#include <QByteArray>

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
// Bytes processed per iteration and the document's size and bookmark count as counters.
void SetXBELCounters(benchmark::State& State);
