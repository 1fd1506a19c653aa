#pragma once
// An XBEL document shaped like the bookmark files users load: nested folders of 50 items,
// Japanese titles, addresses with queries, and an info block on every third bookmark. The
// same seed gives the same bytes, so runs compare.

#include <QByteArray>

// A UTF-8 XBEL document with Bookmarks bookmarks (folders of 50 bookmarks, grouped into
// folders of 50 folders), declaration and DOCTYPE included.
QByteArray MakeXBELDocument(int Bookmarks);
