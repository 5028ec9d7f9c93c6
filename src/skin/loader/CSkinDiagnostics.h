#pragma once

#include "skin/model/ControlKind.h"

#include <QString>

class CXmlNode;
class QWidget;

namespace skin
{

// Receives what a skin load reads, skips or gets wrong (the skin lint). The
// loader tells it every element it takes into account and every attribute it
// looks for, so that whatever it never looked at can be named afterwards.
class CSkinDiagnostics
{
public:
    virtual ~CSkinDiagnostics() = default;
    // The tree a load made of its text, before anything of it is read.
    virtual void DocumentParsed(const CXmlNode *root) = 0;
    // The load of the tree is over; the tree goes after this call.
    virtual void DocumentLoaded(const CXmlNode *root) = 0;
    // The parser stopped at `offset` of the text (what came before is loaded).
    virtual void ParseError(qsizetype offset, const QString &message) = 0;
    // Something the loader had to skip or guess, about `element` and, when
    // not empty, its `attribute`.
    virtual void Report(const CXmlNode *element, const QString &attribute, const QString &reason) = 0;
    virtual void AttributeRead(const CXmlNode *element, const QString &attribute) = 0;
    virtual void ElementVisited(const CXmlNode *element) = 0;
    // The loader refused `element` as a whole (and said why): nothing of it
    // is read.
    virtual void ElementSkipped(const CXmlNode *element) { (void)element; }
    // A control element made (or reused) `window` under `name`.
    virtual void ControlLoaded(const CXmlNode *element, ControlContainer container, const QString &name,
                               QWidget *window) = 0;
};

} // namespace skin
