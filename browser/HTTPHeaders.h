#pragma once
// Header fields of a request or reply: name and value per field, continuation lines folded
// into the previous field, lines without a colon dropped.
#include <QByteArray>
#include <QList>
#include <QString>

class THTTPHeaderList {
public:
    void Add(const QString& Line)
    {
        if (!Line.isEmpty() && (Line[0] == u' ' || Line[0] == u'\t')) {
            if (!FNames.isEmpty())
                FValues.last() += QStringLiteral("\r\n") + Line;
            return;
        }
        const qsizetype C = Line.indexOf(u':');
        if (C < 0)
            return;
        FNames.append(Line.left(C).trimmed());
        FValues.append(Line.mid(C + 1).trimmed());
    }
    void Clear() { FNames.clear(); FValues.clear(); }
    int GetCount() const { return int(FNames.size()); }
    QString GetLine(int I) const { return FNames[I] + QStringLiteral(": ") + FValues[I]; }
    QString GetValue(const QString& Name) const
    {
        for (qsizetype I = 0; I < FNames.size(); ++I)
            if (FNames[I].compare(Name, Qt::CaseInsensitive) == 0)
                return FValues[I];
        return QString();
    }
    QString GetText() const
    {
        QString S;
        for (int I = 0; I < GetCount(); ++I)
            S += GetLine(I) + QStringLiteral("\r\n");
        return S;
    }

private:
    QStringList FNames, FValues;
};
