#pragma once
// The engine's version text and the process-wide proxy that every page follows.

#include <QNetworkProxy>
#include <QString>

// The version of the web engine (its Chromium version), shown where the system showed the
// version of its browser component.
QString GetIEVersion();

// Reads a proxy text as the proxy list writes it: "host:port", "http=host:port;https=..." or
// "socks=host:port". The engine takes one proxy for every scheme, so of a per-scheme list the
// "http" entry is used, else the first entry. An empty text, or one that names no host, gives
// NoProxy (direct connections). A missing port is 80 for HTTP and 1080 for SOCKS.
QNetworkProxy ParseWinInetProxy(const QString& Proxy);

// Sets the application proxy from Proxy (empty = direct). Pages already open follow it as well
// as new ones; the engine notices the change at its next request, which still goes the old way,
// and every request after that takes the new one.
void SetWinInetProxy(const QString& Proxy);
