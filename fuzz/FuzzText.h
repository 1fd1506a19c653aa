#pragma once
// The two readings of the input as text that the text targets use: UTF-8 (what a page or a
// header carries), and UTF-16LE units taken as they are, so lone surrogates and every other unit
// reach the parser too.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>

inline QString FuzzUtf16(const QByteArray& Bytes)
{
    QString S(Bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(S.data(), Bytes.constData(), size_t(S.size()) * 2);
    return S;
}

inline QStringList FuzzTexts(const QByteArray& Bytes)
{
    return {QString::fromUtf8(Bytes), FuzzUtf16(Bytes)};
}
