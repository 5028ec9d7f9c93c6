/*
 * Reads map tiles from an SQLite file, or writes a new one, over a Qt SQL connection that the
 * object holds by name alone. Open and Create set that name only when they succeed, and an empty
 * name means closed. Create leaves a transaction open, the Put calls that follow write into it,
 * and Commit ends it; closing without Commit loses those tiles. As with other Qt SQL connections,
 * an object must be used on the thread that opened it.
 */
#include "drivingdata/tiles/MbTilesFile.h"

#include "platform/UserFile.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace drivingdata
{

namespace
{

// Qt keeps connections in one table by name, and adding a name in use replaces the older
// connection, so each file draws a fresh number; the atomic counter keeps two threads from drawing
// the same one.
QString NewConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("dashplay-mbtiles-%1").arg(next++);
}

constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

// MBTiles numbers rows from the south.
int TmsRow(const TileKey &key)
{
    // At zoom 3 there are 8 rows, so web row 2 is stored as row 8 - 1 - 2 = 5. The key must be
    // valid, since the shift depends on its zoom.
    return (1 << key.z) - 1 - key.y;
}

} // namespace

bool TileKey::IsValid() const
{
    // The zoom is tested first, so the shifts only run for 0 to 24 and fit an int: the limit is 1
    // at zoom 0 and 16777216 at zoom 24.
    return z >= 0 && z <= 24 && x >= 0 && y >= 0 && x < (1 << z) && y < (1 << z);
}

MbTilesFile::MbTilesFile() = default;

MbTilesFile::~MbTilesFile()
{
    Close();
}

bool MbTilesFile::IsOpen() const
{
    return !m_connection.isEmpty();
}

bool MbTilesFile::Open(const QString &path, QString &error)
{
    // Closing first means that a failed Open leaves the object closed, not still on the earlier
    // file.
    Close();
    if (!platform::IsReadableRegularFile(path, error))
        return false;
    const QString name = NewConnectionName();
    {
        // The handle is confined to this block because removeDatabase below must not run while a
        // QSqlDatabase or query of the connection still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            error = QStringLiteral("%1 cannot be read: no SQLite driver").arg(path);
        } else {
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            // SQLite looks at a file's content only when a query needs it, so the trial SELECT
            // also turns away a file that is no database. An empty tiles table passes, as the
            // query succeeds without a row.
            if (!db.open())
                error = QStringLiteral("%1 cannot be read: %2").arg(path, db.lastError().text());
            else if (!QSqlQuery(db).exec(QStringLiteral("SELECT 1 FROM tiles LIMIT 1")))
                error = QStringLiteral("%1 is no MBTiles file: it has no tiles table").arg(path);
            else
                m_connection = name;
        }
    }
    if (m_connection.isEmpty())
        QSqlDatabase::removeDatabase(name);
    return IsOpen();
}

bool MbTilesFile::Create(const QString &path, const QString &name, QString &error)
{
    Close();
    // exists() follows links and reports a dangling one as absent; isSymLink catches it, so that
    // no file is made at the link's target.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        error = QStringLiteral("%1 exists already").arg(path);
        return false;
    }
    const QString connection = NewConnectionName();
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.isValid() || !db.open()) {
            error = QStringLiteral("cannot write %1: %2").arg(path, db.lastError().text());
        } else {
            QSqlQuery query(db);
            // The chain stops at the first statement that fails. The transaction begins after the
            // tables exist and stays open on return, so metadata and tiles are committed together,
            // not one by one.
            made = query.exec(QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT)")) &&
                   query.exec(QStringLiteral("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                                             "tile_row INTEGER, tile_data BLOB)")) &&
                   query.exec(QStringLiteral("CREATE UNIQUE INDEX tile_index ON tiles "
                                             "(zoom_level, tile_column, tile_row)")) &&
                   db.transaction();
            const QStringList metadata[] = {{QStringLiteral("name"), name},
                                            {QStringLiteral("type"), QStringLiteral("baselayer")},
                                            {QStringLiteral("version"), QStringLiteral("1")},
                                            {QStringLiteral("format"), QStringLiteral("png")}};
            for (const QStringList &row : metadata) {
                if (!made)
                    break;
                query.prepare(QStringLiteral("INSERT INTO metadata VALUES (?, ?)"));
                query.addBindValue(row[0]);
                query.addBindValue(row[1]);
                made = query.exec();
            }
            if (!made)
                error = QStringLiteral("cannot write %1: %2").arg(path, query.lastError().text());
        }
    }
    if (made)
        m_connection = connection;
    else
        QSqlDatabase::removeDatabase(connection);
    return made;
}

QByteArray MbTilesFile::Tile(const TileKey &key) const
{
    if (!IsOpen() || !key.IsValid())
        return {};
    // The false keeps Qt from opening the connection by itself here.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A tile is a small picture: a larger blob is not read at all.
    query.prepare(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND "
                                 "tile_row = ? AND length(tile_data) <= ?"));
    query.addBindValue(key.z);
    query.addBindValue(key.x);
    query.addBindValue(TmsRow(key));
    query.addBindValue(kMaxTileBytes);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toByteArray();
}

bool MbTilesFile::Put(const TileKey &key, const QByteArray &data, QString &error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The unique index made by Create is what lets OR REPLACE overwrite; without it, a second Put
    // of one tile would add a second row.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO tiles VALUES (?, ?, ?, ?)"));
    query.addBindValue(key.z);
    query.addBindValue(key.x);
    query.addBindValue(TmsRow(key));
    query.addBindValue(data);
    if (query.exec())
        return true;
    error = query.lastError().text();
    return false;
}

bool MbTilesFile::Commit(QString &error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.commit())
        return true;
    error = db.lastError().text();
    return false;
}

void MbTilesFile::Close()
{
    if (m_connection.isEmpty())
        return;
    // The temporary handle is gone at the end of this statement, before the connection is removed.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

QByteArray TileImageType(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("image/png");
    if (data.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("image/jpeg");
    // RIFF is a container for other formats too, so the form name in bytes 8 to 11 decides; bytes
    // 4 to 7 hold a size.
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("image/webp");
    return {};
}

} // namespace drivingdata
