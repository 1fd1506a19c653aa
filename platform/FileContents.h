#pragma once
// Whether a file already holds what a save would write: a store that has not changed since it
// was read or written is not written again, so it keeps its inode, its times and its backup.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// True when FileName is a regular file whose bytes are exactly Bytes (read in parts, compared
// as they come; a file of another size is not read at all). False when it cannot be read.
bool FileHolds(const QString& FileName, QByteArrayView Bytes);

// The same for bytes that are made as they are compared: a store of many records hands over
// what a save would write in parts of any size, in order, and the file is read in parts beside
// them. Neither side is ever whole in memory, and the comparison ends at the first difference,
// so the rest need not be made (Same() turns false).
class TFileComparison {
public:
    // Size: how many bytes will be handed over in all, when it is known (a file of another size
    // is not read), else as many as the file holds. A file that is no regular file and one that
    // cannot be read differ from the start.
    explicit TFileComparison(const QString& FileName, qsizetype Size = -1);
    TFileComparison(const TFileComparison&) = delete;
    TFileComparison& operator=(const TFileComparison&) = delete;

    // False once a difference was seen.
    bool Same() const { return FSame; }
    void Compare(QByteArrayView Bytes);
    // True when the parts handed over were the file's bytes, every one of them, and the file
    // holds nothing more.
    bool Holds();

private:
    bool ReadFully(char* Into, qsizetype Count);

    QFile FFile;
    QByteArray FRead;       // the file's part being compared
    qsizetype FReadAt = 0;  // how much of FRead has been compared
    qsizetype FLeft = 0;    // of the bytes to compare with, not handed over yet
    qsizetype FUnread = 0;  // of the bytes to compare with, not read yet
    bool FSame = false;
};
