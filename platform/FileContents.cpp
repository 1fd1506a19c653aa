#include "platform/FileContents.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

bool FileHolds(const QString& FileName, QByteArrayView Bytes)
{
    const QFileInfo Info(FileName);
    if (!Info.isFile() || Info.size() != Bytes.size())
        return false;
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        return false;
    constexpr qsizetype Part = qsizetype(1) << 20;
    QByteArray Read(std::min(Part, std::max<qsizetype>(Bytes.size(), 1)), Qt::Uninitialized);
    qsizetype Done = 0;
    while (Done < Bytes.size()) {
        const qint64 Got = File.read(Read.data(), std::min(Part, Bytes.size() - Done));
        if (Got <= 0 || std::memcmp(Read.constData(), Bytes.data() + Done, size_t(Got)) != 0)
            return false;
        Done += Got;
    }
    // Grown since it was looked at: not the same file any more.
    char More;
    return File.read(&More, 1) == 0;
}
