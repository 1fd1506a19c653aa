#pragma once
// Files that did not read cleanly, and the copy that is kept of each before it is written over.
//
// A loader that finds a file damaged (cut short, a NUL inside, bytes that are no text, or a
// form its reader refuses in part) notes it by its path, once, from the bytes it read: the code
// that opens the file does this, not the layers above it. Every save that replaces a whole file
// first calls KeepDamagedFile (the writer itself, not its callers): a noted file is copied aside
// once, as "<name>.bad" (or "<name>-2.bad" and so on when another copy holds other bytes), with
// a line in the log naming the copy; when the copy cannot be made the save raises and the file
// stays as it is. An empty file needs no copy. The notes last for the process; a save that kept
// its copy clears the note.

#include <QByteArray>
#include <QString>

// Why Bytes, the whole of a text file as read, look damaged; empty when they look whole. A text
// the program writes ends with a line break, holds no NUL and decodes without a fault, in
// UTF-16 (with its byte-order mark), UTF-8 or code page 932.
QString TextFileDamage(const QByteArray& Bytes);

// Notes FileName as damaged for Why (and logs it).
void NoteDamagedFile(const QString& FileName, const QString& Why);
// Notes FileName when Bytes, the whole of it as its loader read it, look damaged as text;
// answers whether it did. A loader that has the bytes calls this rather than reading again.
bool CheckTextBytes(const QString& FileName, const QByteArray& Bytes);
// Reads FileName (when it is a file) and notes it when it looks damaged as text; answers whether
// it did. For a loader that never holds the bytes itself.
bool CheckTextFile(const QString& FileName);
bool IsNotedDamaged(const QString& FileName);

// Before a save over FileName: copies a noted, non-empty file aside (see above) and clears the
// note. Answers the copy's path, or empty when no copy was needed or one with the same bytes
// was there already. Raises EFCreateError naming the copy when it cannot be made.
QString KeepDamagedFile(const QString& FileName);

// For a reader that starts afresh: moves the damaged FileName (readable or not) to the first
// free name of its copies, the last one when all are taken, and logs it. The path it took, or
// empty when it could not be moved.
QString MoveDamagedFileAside(const QString& FileName, const QString& Why);
