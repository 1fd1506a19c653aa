// Cabinet packages: the input is the .cab file. It is listed and extracted into a fresh folder
// with a small size limit; every file extracted must lie inside that folder.
#include "themes/STCabinet.h"
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir* Work = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Work = new QTemporaryDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString Cab = Work->filePath(QStringLiteral("input.cab"));
    {
        QFile F(Cab);
        if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
            FuzzFault("cannot write the input file");
        F.write(reinterpret_cast<const char*>(Data), qint64(Size));
    }
    const QString Dest = Work->filePath(QStringLiteral("out"));
    QDir(Dest).removeRecursively();
    TSTCabReader Reader;
    Reader.MaxTotalSize = 1 << 20;
    FuzzRun([&] { Reader.List(Cab); });
    FuzzRun([&] { Reader.Extract(Cab, Dest, true); });
    // Nothing may have been written beside the destination.
    const QStringList Left = QDir(Work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& Name : Left)
        if (Name != u"input.cab" && Name != u"out")
            FuzzFault(qPrintable(QStringLiteral("a file was written outside the destination: ") + Name));
    QDir(Dest).removeRecursively();
    return 0;
}
