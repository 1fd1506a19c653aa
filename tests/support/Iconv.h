#pragma once
// glibc's iconv as the outside reference of the code conversion tests.

#include <QByteArray>
#include <QString>
#include <iconv.h>
#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>

// While it lives, processes started from this one find no iconv converter for the charsets
// named: GCONV_PATH points at a configuration that declares them in modules that do not exist,
// and glibc keeps the first declaration of a conversion. What a system without those converters
// looks like to the code; for the child of a "threadsafe" death test, which starts afresh with
// this environment.
class TIconvWithout {
public:
    explicit TIconvWithout(std::initializer_list<const char*> Charsets)
    {
        QByteArray Conf;
        for (const char* C : Charsets) {
            Conf += QByteArray("module\t") + C + "//\tINTERNAL\t/nonexistent/gconv/missing\t1\n";
            Conf += QByteArray("module\tINTERNAL\t") + C + "//\t/nonexistent/gconv/missing\t1\n";
        }
        QFile F(FDir.filePath(QStringLiteral("gconv-modules")));
        if (F.open(QIODevice::WriteOnly))
            F.write(Conf);
        FOld = qgetenv("GCONV_PATH");
        FHadOld = qEnvironmentVariableIsSet("GCONV_PATH");
        qputenv("GCONV_PATH", QFile::encodeName(FDir.path()));
    }
    ~TIconvWithout()
    {
        if (FHadOld)
            qputenv("GCONV_PATH", FOld);
        else
            qunsetenv("GCONV_PATH");
    }
    TIconvWithout(const TIconvWithout&) = delete;
    TIconvWithout& operator=(const TIconvWithout&) = delete;

private:
    QTemporaryDir FDir;
    QByteArray FOld;
    bool FHadOld = false;
};

class TestIconv {
public:
    TestIconv(const char* To, const char* From) : FCd(iconv_open(To, From)) {}
    ~TestIconv()
    {
        if (FCd != iconv_t(-1))
            iconv_close(FCd);
    }
    TestIconv(const TestIconv&) = delete;
    TestIconv& operator=(const TestIconv&) = delete;

    bool Valid() const { return FCd != iconv_t(-1); }

    // The whole input converted; false when iconv stops before its end.
    bool Convert(const QByteArray& In, QByteArray& Out) const
    {
        char Buf[64];
        char* InP = const_cast<char*>(In.constData());
        char* OutP = Buf;
        size_t InLeft = size_t(In.size()), OutLeft = sizeof Buf;
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        const bool Ok = iconv(FCd, &InP, &InLeft, &OutP, &OutLeft) != size_t(-1) && InLeft == 0;
        Out = QByteArray(Buf, OutP - Buf);
        return Ok;
    }

    // Decoding into UTF-16LE as the converter reads a damaged text: where it reports an error,
    // that byte becomes U+FFFD and the conversion goes on with the next byte.
    QString DecodeReplacing(const QByteArray& In) const
    {
        QString R;
        qsizetype I = 0;
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        while (I < In.size()) {
            char Buf[256];
            char* InP = const_cast<char*>(In.constData()) + I;
            char* OutP = Buf;
            size_t InLeft = size_t(In.size() - I), OutLeft = sizeof Buf;
            const size_t Rc = iconv(FCd, &InP, &InLeft, &OutP, &OutLeft);
            R += QString::fromUtf16(reinterpret_cast<const char16_t*>(Buf), (OutP - Buf) / 2);
            I = InP - In.constData();
            if (Rc == size_t(-1)) {
                R += QChar(0xFFFD);
                ++I;
                iconv(FCd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return R;
    }

private:
    iconv_t FCd;
};
