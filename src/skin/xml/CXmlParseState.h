#pragma once

#include "skin/xml/CXmlEntityTable.h"

#include <QString>
#include <QtGlobal>

// Settings and outcome of one parse, passed by reference down the whole
// recursion. A default-constructed state has the settings that every caller in
// this system uses: values trimmed, references decoded with the standard
// table, backslash as the escape character.
struct CXmlParseState {
    // Codes of the first error. Only the first error is recorded.
    enum Error {
        NoError = 0,
        ElementNotClosed = 1, // '/' in a start tag is not followed by '>'
        NotClosed = 2,        // an element's text or end-tag name runs to the end of the text
        NotNested = 3,        // an end tag names another element than the one that is open
        BadAttribute = 4,     // an attribute name is followed by neither space nor '='
        TooDeep = 5,          // elements nested deeper than kMaxDepth
    };

    // Elements nested deeper than this are a parse error (the parser recurses
    // once per level).
    static constexpr int kMaxDepth = 256;

    bool trimValues = true;       // strip white space around text and attribute values
    bool decodeReferences = true; // replace character references in values
    const CXmlEntityTable *entities = &CXmlEntityTable::Standard(); // none: no decoding
    char16_t escape = u'\\'; // makes the next character literal; 0: no escape character

    bool errorOccurred = false;
    qsizetype errorOffset = -1; // UTF-16 code units from the start of the text; -1: none
    int errorCode = NoError;
    QString errorMessage;

    // Records an error unless one was recorded already.
    void SetError(int code, qsizetype offset, const QString &message)
    {
        if (errorOccurred)
            return;
        errorOccurred = true;
        errorOffset = offset;
        errorCode = code;
        errorMessage = message;
    }
};
