#pragma once

#include <QStringList>

// The catalogue: full paths of front-camera (or single-camera) recordings. An
// entry is identified by its index; list rows carry that index.
class CSortStringArray : public QStringList
{
public:
    using QStringList::QStringList;
    CSortStringArray() = default;
    explicit CSortStringArray(QStringList paths) : QStringList(std::move(paths)) {}

    // Orders the entries ascending by file name (the text after the last '/',
    // or the whole entry without one), compared without regard to case.
    // Entries that compare equal keep their relative order.
    void Sort();
};

// The file-name part of a catalogue entry, as Sort compares it.
QStringView CatalogueFileName(const QString &path);
