#pragma once
// A program folder of Trasklet in a temporary folder: a "plugin" subfolder (mode 0755) holding
// copies of chosen sample plug-ins (mode 0755), and helpers to read and write files in it. The
// plug-in list is read by the trasklet executable of the build.

#include "converter/PluginReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

struct TProgramFolder {
    QTemporaryDir Temp;
    QString Dir;        // ends in "/"
    QString PluginDir;  // Dir + "plugin/"

    TProgramFolder()
    {
        Dir = Temp.path() + u'/';
        PluginDir = Dir + QStringLiteral("plugin/");
        QDir().mkpath(PluginDir);
        ::chmod(QFile::encodeName(PluginDir).constData(), 0755);
        Trasklet::SetPluginReaderProgram(QStringLiteral(WLX_TRASKLET_EXE));
    }

    // Copies the sample plug-in Variant ("sample", "null", ...) as AsName (default: its own name).
    QString AddPlugin(const QString& Variant, QString AsName = QString())
    {
        if (AsName.isEmpty())
            AsName = Variant + QStringLiteral(".bcp");
        const QString Target = PluginDir + AsName;
        const QString Source = QStringLiteral(WLX_SAMPLE_PLUGINS "/") + Variant + QStringLiteral(".bcp");
        EXPECT_TRUE(QFile::copy(Source, Target)) << Source.toStdString();
        ::chmod(QFile::encodeName(Target).constData(), 0755);
        return Target;
    }

    QString Write(const QString& Name, const QByteArray& Bytes) const
    {
        QFile F(Dir + Name);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        return Dir + Name;
    }

    QByteArray Read(const QString& Name) const
    {
        QFile F(Dir + Name);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
};

// A text file as the program writes it: UTF-16 after a byte-order mark, else UTF-8.
inline QString TextOf(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xff\xfe"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
    return QString::fromUtf8(Bytes);
}

inline const QByteArray SampleHtml =
    "<html><body><DL><DT><A HREF=\"http://example.com/\">Example</A>\n"
    "<DT><a href=\"http://example.org/a\">Other page</a></DL></body></html>\n";
