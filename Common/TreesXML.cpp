// XML form of the trees. Until the XML reader and writer are in place these operations report
// that the form is not available instead of doing something half.

#include "Trees.h"

namespace {
const QString SXMLNotAvailable = QStringLiteral("XML form not available");
}

QString TCustomNode::GetXMLAttributes() const
{
    return QString();
}

QString TCustomNode::GetXMLContent() const
{
    return QString();
}

void TCustomNode::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) {}

QString TCustomNode::GetXMLTag(bool Closing) const
{
    RaiseError(QStringLiteral("GetXMLTag"), SXMLNotAvailable);
}

QString TCustomTree::GetRootTagName() const
{
    return Root()->GetTagName();
}

void TCustomTree::WriteXMLHeader(TStrStream* TextStream)
{
    RaiseError(QStringLiteral("WriteXMLHeader"), SXMLNotAvailable);
}

void TCustomTree::LoadFromXMLString(const QString& S)
{
    RaiseError(QStringLiteral("LoadFromXMLString"), SXMLNotAvailable);
}

void TCustomTree::LoadFromXMLStream(TStream* Stream)
{
    RaiseError(QStringLiteral("LoadFromXMLStream"), SXMLNotAvailable);
}

void TCustomTree::LoadFromXMLFile(const QString& FileName)
{
    RaiseError(QStringLiteral("LoadFromXMLFile"), SXMLNotAvailable);
}

QString TCustomTree::SaveToXMLString()
{
    RaiseError(QStringLiteral("SaveToXMLString"), SXMLNotAvailable);
}

void TCustomTree::SaveToXMLStream(TStream* Stream)
{
    RaiseError(QStringLiteral("SaveToXMLStream"), SXMLNotAvailable);
}

void TCustomTree::SaveToXMLFile(const QString& FileName)
{
    RaiseError(QStringLiteral("SaveToXMLFile"), SXMLNotAvailable);
}
