#pragma once
// A quick XML reader and writer for the plug-in's XBEL.
//
// The reader is a pull reader for the XBEL files that programs write: UTF-8 or UTF-16 text with a
// declaration, a DOCTYPE without an internal subset, elements with ASCII names, the five
// predefined entities and character references, comments and processing instructions. It
// answers the part of QXmlStreamReader's interface that the XBEL reader uses (names as
// written, no namespace processing) and gives the same tokens for every document it takes.
//
// It never says why a document is wrong: whatever it does not take (anything malformed, and
// anything well-formed that it does not read itself, such as CDATA sections, declared entities,
// other encodings, literal line breaks in attribute values, names outside ASCII) makes it stop
// with hasError(), and the caller reads the document with QXmlStreamReader instead, which then
// takes it or gives the reason.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <vector>

namespace Trasklet::Netscape {

class TQuickXmlReader {
public:
    struct TAttribute {
        QStringView Name;
        QString Value;
        QStringView qualifiedName() const { return Name; }
        QStringView value() const { return Value; }
    };
    class TAttributes {
    public:
        using TIterator = std::vector<TAttribute>::const_iterator;
        TIterator begin() const { return FList.begin(); }
        TIterator end() const { return FList.begin() + qsizetype(FCount); }
        QStringView value(QLatin1String Name) const
        {
            for (const TAttribute& A : *this)
                if (A.Name == Name)
                    return A.Value;
            return {};
        }

    private:
        friend class TQuickXmlReader;
        std::vector<TAttribute> FList;  // kept between elements, so that their strings are reused
        size_t FCount = 0;
    };

    explicit TQuickXmlReader(const QByteArray& Bytes);

    void setNamespaceProcessing(bool) {}
    QXmlStreamReader::TokenType readNext();
    bool readNextStartElement();
    void skipCurrentElement();
    QString readElementText(QXmlStreamReader::ReadElementTextBehaviour Behaviour);

    bool atEnd() const { return FToken == QXmlStreamReader::EndDocument || FToken == QXmlStreamReader::Invalid; }
    bool hasError() const { return FToken == QXmlStreamReader::Invalid; }
    bool isStartElement() const { return FToken == QXmlStreamReader::StartElement; }
    bool isEndElement() const { return FToken == QXmlStreamReader::EndElement; }
    bool isCharacters() const { return FToken == QXmlStreamReader::Characters; }
    bool isWhitespace() const;
    QStringView text() const { return FText; }
    QStringView qualifiedName() const { return FName; }
    const TAttributes& attributes() const { return FAttributes; }
    // Only for an error message; this reader stops without one (see above).
    qint64 lineNumber() const { return 0; }
    qint64 columnNumber() const { return 0; }
    QString errorString() const { return QString(); }

private:
    bool Decode(const QByteArray& Bytes);
    QXmlStreamReader::TokenType Fail();
    QXmlStreamReader::TokenType ReadMarkup();
    QXmlStreamReader::TokenType ReadCharacters();
    bool ReadDeclaration();
    bool ReadTag();
    bool ReadEndTag();
    // Where the first Close from From on begins, when every character before it is one XML
    // allows; -1 otherwise.
    qsizetype CleanRunUntil(qsizetype From, QLatin1String Close) const;
    bool SkipComment();
    bool SkipProcessingInstruction();
    bool SkipDoctype();
    bool ReadName(QStringView& Name);
    bool ReadReference(QString& Out);
    bool SkipSpace();

    QString FDoc;
    qsizetype FPos = 0;
    QXmlStreamReader::TokenType FToken = QXmlStreamReader::NoToken;
    QStringView FName;
    QStringView FText;
    QString FTextBuffer;
    TAttributes FAttributes;
    std::vector<QStringView> FOpen;  // names of the open elements
    bool FSeenRoot = false, FSeenDoctype = false;
    bool FPendingEnd = false;  // an empty-element tag: its end comes next
};

// Writes what QXmlStreamWriter with auto-formatting (an indent of two blanks) writes for the
// same calls, onto a string the caller empties as it likes between elements, without the
// allocations Qt's writer makes for each piece of markup. Text must hold only characters XML
// allows (the XBEL writer cleans it first).
class TQuickXmlWriter {
public:
    explicit TQuickXmlWriter(QString& Out) : FOut(Out) {}
    void writeDTD(QStringView Dtd);
    void writeStartElement(QStringView Name);
    void writeEmptyElement(QStringView Name);
    void writeEndElement();
    void writeEndDocument();
    void writeAttribute(QStringView Name, QStringView Value);
    void writeNamespace(QStringView Uri, QStringView Prefix);
    void writeCharacters(QStringView Text);
    void writeEntityReference(QStringView Name);
    void writeTextElement(QStringView Name, QStringView Text);

private:
    bool FinishStartElement(bool Contents);
    void OpenElement(QStringView Name);
    void Indent(qsizetype Level);
    void Escaped(QStringView Text, bool Attribute);

    QString& FOut;
    std::vector<QString> FTags;
    bool FInStart = false, FInEmpty = false, FWroteSomething = false, FLastWasStart = false;
};

}  // namespace Trasklet::Netscape
