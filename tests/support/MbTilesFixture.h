#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>

// Writes an MBTiles file as other programs write it, with Python's sqlite3:
// the tiles by "z/column/row", rows counted from the south (TMS).
inline bool MakeMbTiles(const QString &path, const std::map<QString, QByteArray> &tmsTiles)
{
    QString script = QStringLiteral(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "db.execute('CREATE TABLE metadata (name TEXT, value TEXT)')\n"
        "db.execute('CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
        " tile_data BLOB)')\n");
    for (const auto &[zxy, data] : tmsTiles) {
        const QStringList n = zxy.split(u'/');
        script += QStringLiteral("db.execute('INSERT INTO tiles VALUES (%1, %2, %3, ?)', "
                                 "(bytes.fromhex('%4'),))\n")
                      .arg(n[0], n[1], n[2], QString::fromLatin1(data.toHex()));
    }
    script += QStringLiteral("db.commit()\n");
    QProcess python;
    // The script on standard input: a large tile would not fit in an argument.
    python.start(QStringLiteral("python3"), {QStringLiteral("-"), path});
    python.write(script.toUtf8());
    python.closeWriteChannel();
    return python.waitForFinished(20000) && python.exitCode() == 0;
}
