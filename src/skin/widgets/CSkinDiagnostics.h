#pragma once

#include <QString>

class CXmlNode;

namespace skin
{

// Receives what a skin load skips or gets wrong (the skin lint): each report
// names the element and, when it is about one, the attribute.
class CSkinDiagnostics
{
public:
    virtual ~CSkinDiagnostics() = default;
    virtual void Report(const CXmlNode *element, const QString &attribute, const QString &reason) = 0;
    // The loader read this attribute (or looked for it) on this element.
    virtual void AttributeRead(const CXmlNode *element, const QString &attribute) = 0;
    // The loader took this element into account.
    virtual void ElementVisited(const CXmlNode *element) = 0;
};

} // namespace skin
