#pragma once

#include "skin/xml/CXmlEntityTable.h"

// How CXmlNode::ToXmlText writes a subtree. A default-constructed record is the
// one the skin loader uses: line breaks, encoding, '"' quotes, the standard
// table, depth 0.
struct CXmlWriteOptions {
    bool lineBreaks = true;       // each node on a line of its own (CR LF), indented by tabs
    bool encodeReferences = true; // write the table's characters as references in values
    char16_t quote = u'"';        // written around attribute values
    const CXmlEntityTable *entities = &CXmlEntityTable::Standard(); // none: no encoding
    int depth = 0; // indentation of the node written first, in tabs
};
