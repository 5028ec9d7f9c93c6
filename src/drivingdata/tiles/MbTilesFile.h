#pragma once

#include <QByteArray>
#include <QString>

namespace drivingdata
{

// One tile's place in the pyramid, in the numbering of web map addresses
// (row 0 at the north).
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;

    // Within the pyramid: zoom 0 to 24 and both numbers below 2^z.
    bool IsValid() const;
};

// An MBTiles file (SQLite; the "tiles" table, rows counted from the south as
// TMS does) read and written through Qt's SQLite driver. A file it reads is
// opened read-only and must be a regular file.
class MbTilesFile
{
public:
    MbTilesFile();
    ~MbTilesFile();
    MbTilesFile(const MbTilesFile &) = delete;
    MbTilesFile &operator=(const MbTilesFile &) = delete;

    // Opens `path` for reading; false with `error` saying why.
    [[nodiscard]] bool Open(const QString &path, QString &error);
    // Makes a new file at `path` (which must not exist) with the metadata of
    // a base layer named `name`.
    [[nodiscard]] bool Create(const QString &path, const QString &name, QString &error);
    bool IsOpen() const;

    // The tile's bytes, or empty when the file does not hold it.
    QByteArray Tile(const TileKey &key) const;
    // Adds or replaces a tile of a file made by Create.
    [[nodiscard]] bool Put(const TileKey &key, const QByteArray &data, QString &error);
    // Ends the writing of a file made by Create.
    [[nodiscard]] bool Commit(QString &error);
    void Close();

private:
    QString m_connection; // the Qt SQL connection name, empty while closed
};

// The image type of tile bytes ("image/png", "image/jpeg", "image/webp"), or
// empty when the bytes are none of those.
QByteArray TileImageType(const QByteArray &data);

} // namespace drivingdata
