#pragma once
// Whether a file already holds what a save would write: a store that has not changed since it
// was read or written is not written again, so it keeps its inode, its times and its backup.

#include <QByteArrayView>
#include <QString>

// True when FileName is a regular file whose bytes are exactly Bytes (read in parts, compared
// as they come; a file of another size is not read at all). False when it cannot be read.
bool FileHolds(const QString& FileName, QByteArrayView Bytes);
