#pragma once

#include <QString>
#include <QtGlobal>

// Reads a description file into `text` (replacing its contents): UTF-16LE
// after an FF FE byte-order mark (a final odd byte is dropped), otherwise
// 8-bit text line by line, each byte becoming the character of the same code
// and each line (the last one too) ending in CR LF. Returns the number of
// characters read; 0 when the file cannot be opened or is empty.
qsizetype ReadTextFile(const QString &path, QString &text);
