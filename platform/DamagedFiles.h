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
//
// The same saves keep what another program wrote. Opening a file to read it notes the file as
// it was then (device, inode, size and times): TFileStream does this for every file it reads,
// other readers call NoteFileRead, and the writers call NoteFileWritten once their file is in
// place. When the file a save is about to replace is no longer the one this process last read or
// wrote (another program changed, replaced or created it since), KeepDamagedFile first copies
// it aside as "<name>.theirs" (or "<name>-2.theirs" and so on) with a line in the log, so no store
// writes over bytes it did not read. A file this process never looked at is not checked.

#include <QByteArray>
#include <QString>
#include <cstdint>

struct stat;

// A file as a save compares it: absent, or its device, inode, size and times.
struct TFileIdentity {
    bool Known = false;   // taken at all
    bool Exists = false;  // a file was there
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0, ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const TFileIdentity&) const = default;
};
// FileName as it is now (Known; Exists only when it is there).
TFileIdentity FileIdentityOf(const QString& FileName);
// The identity noted for FileName by the last read or write of this process (not Known: none).
TFileIdentity NotedFileIdentity(const QString& FileName);
// A reader of FileName took it in as it is now (or found none there).
void NoteFileRead(const QString& FileName);
// The same from the status of the descriptor the reader holds open.
void NoteFileReadFrom(const QString& FileName, const struct stat& Status);
// A writer put FileName in place.
void NoteFileWritten(const QString& FileName);
// Copies FileName, when it is a file, aside as "<name>.theirs" (the next free number when that
// name holds other bytes; nothing when a copy of these bytes is there) and logs it with Why.
// Answers the copy's path, or empty. Raises EFCreateError when the copy cannot be made.
QString KeepOutsideVersion(const QString& FileName, const QString& Why);

// Why Bytes, the whole of a text file as read, look damaged; empty when they look whole. A text
// the program writes ends with a line break, holds no NUL and decodes without a fault, in
// UTF-16 (with its byte-order mark), UTF-8 or code page 932.
QString TextFileDamage(const QByteArray& Bytes);

// Notes FileName as damaged for Why (and logs it).
void NoteDamagedFile(const QString& FileName, const QString& Why);
// Notes FileName when Bytes, the whole of it as its loader read it, look damaged as text;
// answers whether it did. Bytes that look whole clear an earlier note of FileName, so a loader
// calls this only once its reader took the bytes without fault. A loader that has the bytes
// calls this rather than reading again.
bool CheckTextBytes(const QString& FileName, const QByteArray& Bytes);
// Reads FileName (when it is a file) and notes it when it looks damaged as text; answers whether
// it did. For a loader that never holds the bytes itself.
bool CheckTextFile(const QString& FileName);
bool IsNotedDamaged(const QString& FileName);

// Before a save over FileName: copies a noted, non-empty file aside (see above) and clears the
// note; a file that changed since this process read or wrote it is copied as "<name>.theirs"
// first. Answers the ".bad" copy's path, or empty when no copy was needed or one with the same
// bytes was there already. Raises EFCreateError naming the copy when it cannot be made, and
// notes FileName as not saved (TSaveFailureLog).
QString KeepDamagedFile(const QString& FileName);

// For a reader that starts afresh: moves the damaged FileName (readable or not) to the first
// free name of its copies, the last one when all are taken, and logs it. The path it took, or
// empty when it could not be moved.
QString MoveDamagedFileAside(const QString& FileName, const QString& Why);
