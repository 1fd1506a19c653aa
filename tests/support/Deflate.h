/*
 * Turns a byte array into one finished zlib stream in a single call, with no loop, because the
 * output buffer is sized beforehand for the worst case.
 */
#pragma once
// Compresses test data with zlib: WindowBits 15 + 16 gives a gzip member, -15 raw deflate.
#include <QByteArray>
#include <zlib.h>

inline QByteArray DeflateBytes(const QByteArray& Data, int WindowBits, int Level = 6)
{
    z_stream Z{};
    deflateInit2(&Z, Level, Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY);
    // Follows deflateInit2 because the bound depends on the settings stored in Z.
    QByteArray Out(int(deflateBound(&Z, uLong(Data.size())) + 64), '\0');
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.constData()));
    Z.avail_in = uInt(Data.size());
    Z.next_out = reinterpret_cast<Bytef*>(Out.data());
    Z.avail_out = uInt(Out.size());
    deflate(&Z, Z_FINISH);
    Out.truncate(qsizetype(Z.total_out));
    deflateEnd(&Z);
    return Out;
}
