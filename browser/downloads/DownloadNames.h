#pragma once
// Names of downloaded files. A name that comes from a server (its Content-Disposition field or
// the address) is outside input: it is decoded and then made safe to create inside the chosen
// folder, so it can never climb out of it, hide itself or carry control characters.

#include <QByteArray>
#include <QString>

// The file name a Content-Disposition field value gives: the filename* parameter (RFC 5987,
// UTF-8 or ISO-8859-1, percent-encoded) before the filename parameter (a token or a quoted
// string; its bytes read as UTF-8 when they are valid UTF-8, else as Latin-1). Empty when the
// value names no file. The name is not made safe here.
QString ContentDispositionFileName(const QByteArray& Value);

// The file name an address proposes: the part after the last "/", without a query or fragment,
// percent-decoded ("file.zip?x=1" gives "file.zip"; an address ending in "/" gives "").
QString URLFileName(const QString& URL);

// Longest name a file system takes, in bytes of UTF-8.
constexpr int MaxFileNameBytes = 255;

// Name made safe to create in a folder: "/", "\" and control characters removed, then leading
// dots and spaces, bounded to MaxFileNameBytes bytes of UTF-8 (the end of the name, with its
// extension, is kept when the middle has to go). Can be empty.
QString SafeDownloadName(const QString& Name);

// Cuts Name to at most MaxBytes bytes of UTF-8 without splitting a character, keeping an
// extension of up to 32 characters at its end.
QString BoundFileName(const QString& Name, int MaxBytes = MaxFileNameBytes);

// A name in Folder, made from Name, that no file there has yet: Name bounded, then ".", six
// random hex digits and ".part"; the whole leaves Reserve bytes of MaxFileNameBytes unused.
QString PartFileName(const QString& Folder, const QString& Name, int Reserve = 0);
