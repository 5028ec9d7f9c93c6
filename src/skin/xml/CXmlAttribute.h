#pragma once

#include <QString>

class CXmlNode;

// One attribute of an element, in document order. Duplicate names are allowed.
struct CXmlAttribute {
    QString name;
    QString value;
    CXmlNode *owner = nullptr; // the element that holds it; not owning
};
