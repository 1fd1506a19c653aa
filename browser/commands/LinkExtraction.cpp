#include "browser/commands/LinkExtraction.h"

#include <QRegularExpression>

// An address is a host with at least one dot, an optional port and a path of plain characters;
// a blank ends it, so addresses written on one line apart are found one by one.
void ExtractURLs(const QString& Text, QStringList& List)
{
    static const QRegularExpression Address(
        QStringLiteral(R"([a-z]*://([_a-z\d\-]+(\.[_a-z\d\-]+)+)(:\d{1,5})?((/[_a-z\d\-\\\.]+)+)*/?)"),
        QRegularExpression::CaseInsensitiveOption);
    auto It = Address.globalMatch(Text);
    while (It.hasNext()) {
        QString S = It.next().captured(0);
        const qsizetype P = S.indexOf(QLatin1String("://"));
        const QString Scheme = S.left(P);
        if (Scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
            Scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 &&
            Scheme.compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0)
            S = QStringLiteral("http") + S.mid(P);
        if (!List.contains(S))
            List.append(S);
    }
}

bool CollectLink(QStringList& List, const QString& URL, const QString& Text)
{
    static const QRegularExpression MailAddress(QStringLiteral(R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+)"));
    if (Text == QLatin1String("<IMG>") || MailAddress.match(URL).hasMatch() || List.contains(URL))
        return false;
    List.append(URL);
    return true;
}
