#include "platform/FileContents.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// The file is read in parts of this size: small enough to stay in the cache beside the part it
// is compared with.
constexpr qsizetype ReadPart = qsizetype(256) << 10;

}  // namespace

bool FileHolds(const QString& FileName, QByteArrayView Bytes)
{
    TFileComparison Comparison(FileName, Bytes.size());
    Comparison.Compare(Bytes);
    return Comparison.Holds();
}

TFileComparison::TFileComparison(const QString& FileName, qsizetype Size) : FFile(FileName)
{
    const QFileInfo Info(FileName);
    if (!Info.isFile() || (Size >= 0 && Info.size() != Size) || !FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    FLeft = FUnread = qsizetype(Info.size());
    FRead.reserve(std::min(ReadPart, std::max<qsizetype>(FLeft, 1)));
    FSame = true;
}

void TFileComparison::Compare(QByteArrayView Bytes)
{
    if (!FSame)
        return;
    if (Bytes.size() > FLeft) {
        FSame = false;
        return;
    }
    FLeft -= Bytes.size();
    const char* Data = Bytes.data();
    qsizetype Count = Bytes.size();
    while (Count > 0) {
        if (FReadAt == FRead.size()) {
            // The next part of the file; one cut short since it was looked at differs.
            const qsizetype Want = std::min(FUnread, FRead.capacity());
            FRead.resize(Want);
            FReadAt = 0;
            if (Want == 0 || !ReadFully(FRead.data(), Want)) {
                FSame = false;
                return;
            }
            FUnread -= Want;
        }
        const qsizetype Step = std::min(Count, FRead.size() - FReadAt);
        if (std::memcmp(FRead.constData() + FReadAt, Data, size_t(Step)) != 0) {
            FSame = false;
            return;
        }
        FReadAt += Step;
        Data += Step;
        Count -= Step;
    }
}

bool TFileComparison::ReadFully(char* Into, qsizetype Count)
{
    while (Count > 0) {
        const qint64 Got = FFile.read(Into, Count);
        if (Got <= 0)
            return false;
        Into += Got;
        Count -= Got;
    }
    return true;
}

bool TFileComparison::Holds()
{
    if (!FSame || FLeft != 0 || FUnread != 0 || FReadAt != FRead.size())
        FSame = false;
    // Grown since it was looked at: not the same file any more.
    char More;
    if (FSame && FFile.read(&More, 1) != 0)
        FSame = false;
    FFile.close();
    return FSame;
}
