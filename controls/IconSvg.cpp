// SVG favicons: recognising the file and drawing it small through Qt's SVG image plug-in.
#include "controls/IconObjs.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

namespace {

// The bytes after what may stand before the root element; empty when they end first.
QByteArray RootElement(const QByteArray& Bytes)
{
    // The root element stands within the first few KiB of any real icon.
    QByteArray Head = Bytes.left(8192);
    if (Head.startsWith("\xEF\xBB\xBF"))
        Head = Head.mid(3);
    for (;;) {
        Head = Head.trimmed();
        const char* End = nullptr;
        if (Head.startsWith("<?"))
            End = "?>";
        else if (Head.startsWith("<!--"))
            End = "-->";
        else if (Head.startsWith("<!"))
            End = ">";
        else
            return Head;
        const qsizetype At = Head.indexOf(End, 2);
        if (At < 0)
            return QByteArray();
        Head = Head.mid(At + qsizetype(qstrlen(End)));
    }
}

// An <image> (of any namespace prefix) whose address is not inside the document.
bool NamesOutsidePicture(const QByteArray& Svg)
{
    static const QRegularExpression Image(QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?image\\b([^>]*)>"));
    static const QRegularExpression Href(QStringLiteral("href\\s*=\\s*([\"'])\\s*(.*?)\\1"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QString Text = QString::fromUtf8(Svg);
    for (auto It = Image.globalMatch(Text); It.hasNext();) {
        const QString Attributes = It.next().captured(1);
        auto Refs = Href.globalMatch(Attributes);
        if (!Refs.hasNext())
            continue;
        while (Refs.hasNext())
            if (!Refs.next().captured(2).startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return true;
    }
    return false;
}

}  // namespace

bool IsSvgIcon(const QByteArray& Bytes)
{
    const QByteArray Root = RootElement(Bytes);
    if (!Root.startsWith("<svg") || Root.size() < 5)
        return false;
    const char After = Root[4];
    return After == '>' || After == '/' || After == ' ' || After == '\t' || After == '\r' || After == '\n';
}

QByteArray SvgIconToPng(const QByteArray& Svg, int Side)
{
    if (Side < 1 || Side > MaxIconSide || Svg.size() > MaxIconImageBytes || !IsSvgIcon(Svg))
        return QByteArray();
    // Entities could make markup that no scan of the text sees.
    if (Svg.contains("<!ENTITY") || NamesOutsidePicture(Svg))
        return QByteArray();
    QBuffer In;
    In.setData(Svg);
    In.open(QIODevice::ReadOnly);
    QImageReader Reader(&In, "svg");
    if (!Reader.canRead())
        return QByteArray();
    // Drawn at the icon's size straight away: whatever size the file declares, no larger
    // picture is ever made.
    QSize Size = Reader.size();
    if (Size.isEmpty())
        Size = QSize(Side, Side);
    Size.scale(Side, Side, Qt::KeepAspectRatio);
    Size = Size.expandedTo(QSize(1, 1));
    Reader.setScaledSize(Size);
    const QImage Picture = Reader.read();
    if (Picture.isNull())
        return QByteArray();
    QImage Icon(Side, Side, QImage::Format_ARGB32);
    Icon.fill(Qt::transparent);
    {
        QPainter P(&Icon);
        P.drawImage((Side - Picture.width()) / 2, (Side - Picture.height()) / 2, Picture);
    }
    QByteArray Png;
    QBuffer Out(&Png);
    Out.open(QIODevice::WriteOnly);
    if (!Icon.save(&Out, "PNG"))
        return QByteArray();
    return Png;
}
