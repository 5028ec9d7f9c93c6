/*
 * Reports on the map's tile cache, empties it, or copies cached tiles along recorded routes into
 * an MBTiles file. All three actions take the cache folder from UserSettings, which lays the
 * command line over the stored settings. For the export, RouteTiles turns the fixes of the
 * recordings into a set of tile keys, and WriteMbTiles looks each key up in the disk cache, writes
 * what it finds to a temporary file beside the target and renames that into place at the end.
 */
#include "commands/Commands.h"
#include "drivingdata/CGps.h"
#include "drivingdata/tiles/MbTilesFile.h"
#include "drivingdata/tiles/TileDiskCache.h"
#include "drivingdata/tiles/TileFetcher.h"
#include "drivingdata/tiles/TileSettings.h"
#include "platform/TemporaryFiles.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/OutputRules.h"
#include "support/TrackSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

#include <unistd.h>

namespace cli
{

namespace
{

using drivingdata::TileKey;

// The page's server when the user named none.
constexpr char kDefaultServer[] = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
// A bound on one file's tiles: zoom 19 along a long drive is about this many.
constexpr std::size_t kMaxTiles = 250000;

// The user's tile settings, as the player reads them from dashplay.conf.
drivingdata::TileSettings UserSettings(const CommandLine &line)
{
    // Both names are spelled out, so the store read does not depend on the names set for this
    // process.
    const QSettings stored(QStringLiteral("dashplay"), QStringLiteral("dashplay"));
    drivingdata::TileSettings settings;
    settings.url = stored.value(QStringLiteral("TileUrl")).toString().trimmed();
    settings.source = stored.value(QStringLiteral("TileSource")).toString().trimmed();
    settings.contact = stored.value(QStringLiteral("TileContact")).toString().trimmed();
    // Megabytes to bytes: the default 500 becomes 524288000. A text that is no number reads as 0
    // and is raised to 1 MB. The widening to qint64 comes before the shift, as 5000 MB is already
    // more than 32 bits hold.
    settings.cacheBytes = qint64(qMax(stored.value(QStringLiteral("TileCacheMB"), 500).toUInt(), 1u)) << 20;
    settings.cacheFolder = line.IsSet(QStringLiteral("cache")) ? line.Value(QStringLiteral("cache"))
                                                               : drivingdata::DefaultTileCacheFolder();
    // --url goes before the stored TileUrl, and the default server fills in last, so an empty
    // --url also ends up with the default.
    if (line.IsSet(QStringLiteral("url")))
        settings.url = line.Value(QStringLiteral("url"));
    if (settings.url.isEmpty())
        settings.url = QString::fromLatin1(kDefaultServer);
    return settings;
}

// The cached tiles: the disk cache keeps each in a file of its own.
std::pair<qint64, qint64> CacheFigures(const QString &folder)
{
    // Every file counts towards the bytes, but only names ending in ".d" count as tiles: two such
    // files of 10000 bytes and another of 500 give 20500 bytes and 2 tiles. A folder that does not
    // exist gives 0 and 0.
    qint64 bytes = 0, tiles = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().size();
        tiles += it.fileName().endsWith(QLatin1String(".d")) ? 1 : 0;
    }
    return {bytes, tiles};
}

int Info(const CommandLine &line, const QStringList &args)
{
    if (!args.isEmpty())
        return line.UsageError(QStringLiteral("info takes no arguments"));
    const drivingdata::TileSettings settings = UserSettings(line);
    const auto [bytes, tiles] = CacheFigures(settings.cacheFolder);
    QString text = QStringLiteral("cache: %1\nsize: %2 bytes of %3 MB\ntiles: %4\nserver: %5\n")
                       .arg(settings.cacheFolder)
                       .arg(bytes)
                       .arg(settings.cacheBytes >> 20)
                       .arg(tiles)
                       .arg(settings.url);
    if (settings.source.isEmpty()) {
        text += QStringLiteral("source: none\n");
    } else {
        // Opened only to learn whether it can be read. The error takes the place of the path in
        // the text, and the status stays 0.
        drivingdata::MbTilesFile file;
        QString error;
        text += file.Open(settings.source, error) ? QStringLiteral("source: %1\n").arg(settings.source)
                                                  : QStringLiteral("source: %1\n").arg(error);
    }
    out(text);
    return 0;
}

int Clear(const CommandLine &line, const QStringList &args)
{
    if (!args.isEmpty())
        return line.UsageError(QStringLiteral("clear takes no arguments"));
    const QString folder = UserSettings(line).cacheFolder;
    // The link test comes before exists(), which follows links: a link to a missing folder would
    // otherwise be reported as a cache without tiles.
    const QFileInfo info(folder);
    if (info.isSymLink())
        return fail(QStringLiteral("tiles clear: %1 is a link, not the tile cache").arg(folder));
    if (!info.exists()) {
        out(QStringLiteral("tiles clear: %1 holds no tiles\n").arg(folder));
        return 0;
    }
    // Counted before clearing, because the removed tiles cannot be counted afterwards.
    const auto [bytes, tiles] = CacheFigures(folder);
    // The cache removes the files it made, nothing else of the folder.
    drivingdata::TileDiskCache cache;
    // The folder must be set before clear(), which works on the cache's current directory.
    cache.setCacheDirectory(folder);
    cache.clear();
    out(QStringLiteral("tiles clear: %1 tiles (%2 bytes) removed from %3\n")
            .arg(tiles)
            .arg(bytes)
            .arg(folder));
    return 0;
}

// "12-15" gives 12 and 15, and "14" gives 14 for both. "15-12", "18-22" and an empty text are
// refused. from and to may already be changed when the answer is false, so use them only after
// true.
bool ParseZooms(const QString &text, int &from, int &to)
{
    static const QRegularExpression range(QStringLiteral("^([0-9]{1,2})(?:-([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = range.match(text);
    if (!m.hasMatch())
        return false;
    from = m.captured(1).toInt();
    to = m.capturedLength(2) > 0 ? m.captured(2).toInt() : from;
    return from <= to && to <= 19;
}

// The tile holding a position at zoom z.
TileKey TileAt(double lat, double lon, int z)
{
    // Web Mercator with n tiles a side, x counted from the west and y from the north. Latitude
    // 52.52, longitude 13.405 at zoom 10: n is 1024, x is 193.405 / 360 * 1024 = 550.1, so 550,
    // and y is 335.
    const double n = std::ldexp(1.0, z);
    // The projection runs to infinity at the poles, so the latitude is held to the range the
    // square map covers.
    const double rad = qBound(-85.0511, lat, 85.0511) * M_PI / 180;
    const int x = int(std::floor((lon + 180) / 360 * n));
    const int y = int(std::floor((1 - std::asinh(std::tan(rad)) / M_PI) / 2 * n));
    // Longitude 180 gives x = n, one past the last column; the bounds bring it back to n - 1.
    const int last = int(n) - 1;
    return TileKey{z, qBound(0, x, last), qBound(0, y, last)};
}

// The tiles of the routes and the ring around each, so the route is seen
// with its surroundings.
QString RouteTiles(const QStringList &recordings, int from, int to, std::set<std::tuple<int, int, int>> &keys)
{
    for (const QString &path : recordings) {
        Collected c;
        if (const QString problem = CollectTrack(path, false, c); !problem.isEmpty())
            return problem;
        // Neighbouring fixes mostly give the same tiles again; the set keeps each once, ordered by
        // zoom, then x, then y.
        for (const drivingdata::CGps &fix : c.fixes) {
            const double lat = drivingdata::ToDegrees(double(fix.latitude) * 0.01);
            const double lon = drivingdata::ToDegrees(double(fix.longitude) * 0.01);
            for (int z = from; z <= to; ++z) {
                const TileKey at = TileAt(lat, lon, z);
                // Up to nine tiles a zoom level, so at most 36 a fix for zoom 12-15. Neighbours
                // beyond the edge of the map fail IsValid and are left out.
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        if (TileKey k{z, at.x + dx, at.y + dy}; k.IsValid())
                            keys.insert({k.z, k.x, k.y});
            }
            // Tested once a fix rather than at each insert: the set can pass the bound by no more
            // than one fix's tiles, and exactly kMaxTiles is still accepted.
            if (keys.size() > kMaxTiles)
                return QStringLiteral("the routes cross more than %1 tiles: take fewer zoom levels")
                    .arg(kMaxTiles);
        }
    }
    return {};
}

int WriteMbTiles(const CommandLine &line, const QStringList &args)
{
    int from = 0, to = 0;
    if (args.size() != 1)
        return line.UsageError(QStringLiteral("mbtiles takes one FILE"));
    const QStringList routes = line.Values(QStringLiteral("route"));
    if (routes.isEmpty())
        return line.UsageError(QStringLiteral("mbtiles needs --route RECORDING"));
    if (!ParseZooms(line.Value(QStringLiteral("zoom")), from, to))
        return line.UsageError(QStringLiteral("--zoom takes A-B, zoom levels 0 to 19"));
    const QString target = args[0];
    const QFileInfo info(target);
    // The output's rules, the routes its inputs: a recording is never
    // replaced by a tile file, whatever --force says.
    const bool force = line.IsSet(QStringLiteral("force"));
    // A first check, made before the routes are read, so that a target which would be refused
    // costs no work.
    if (platform::CSafeOutputFile check(target, Replacing(force), routes); !check.Acceptable())
        return fail(QStringLiteral("tiles mbtiles: %1").arg(WithForceHint(check.Error(), force)));
    std::set<std::tuple<int, int, int>> keys;
    if (const QString problem = RouteTiles(routes, from, to, keys); !problem.isEmpty())
        return fail(QStringLiteral("tiles mbtiles: %1").arg(problem));

    const drivingdata::TileSettings settings = UserSettings(line);
    // Used only for its addresses. The cache is keyed by URL, so the template must be the one the
    // tiles were fetched with; with another, lookups find nothing.
    drivingdata::TileFetcher addresses(settings);
    drivingdata::TileDiskCache cache;
    cache.setCacheDirectory(settings.cacheFolder);
    // Named as every temporary file: removed on SIGINT, SIGTERM and SIGHUP,
    // and swept by a later run once its process is gone.
    platform::SweepDeadTemporaries(info.path(), QStringLiteral("."),
                                   platform::CSafeOutputFile::kTemporaryMarker);
    // In the target's own folder, so the final rename stays within one file system and replaces
    // the target in one step.
    const QString part =
        QFileInfo(info.dir(),
                  QStringLiteral(".%1.%2-mbtiles.part").arg(info.fileName(), platform::TemporaryTag()))
            .filePath();
    // Registered before the file is created, so there is no moment when it exists unknown to the
    // signal cleanup.
    const int slot = platform::RegisterTemporary(part);
    drivingdata::MbTilesFile file;
    QString error;
    if (!file.Create(part, QStringLiteral("dashplay routes"), error))
        return fail(QStringLiteral("tiles mbtiles: %1").arg(error));
    int written = 0;
    for (const auto &[z, x, y] : keys) {
        // The caller owns the device data() returns; null means the tile is not cached, and it is
        // skipped.
        const std::unique_ptr<QIODevice> cached(cache.data(addresses.TileUrl(TileKey{z, x, y})));
        if (!cached)
            continue;
        const QByteArray data = cached->readAll();
        // A cached answer need not be a picture; what is not recognised as an image stays out of
        // the file.
        if (drivingdata::TileImageType(data).isEmpty())
            continue;
        // Leaves the reason in error, which keeps Commit from running below and leads to the
        // removal of the part file.
        if (!file.Put(TileKey{z, x, y}, data, error))
            break;
        ++written;
    }
    const bool committed = error.isEmpty() && file.Commit(error);
    // Closed on success and failure alike, before the file is renamed or removed.
    file.Close();
    // Checked again, as the target may have appeared or changed while the tiles were copied.
    platform::CSafeOutputFile check(target, Replacing(force), routes);
    if (committed && !check.Acceptable())
        error = check.Error();
    platform::ForgetTemporary(slot);
    if (!committed || !error.isEmpty() ||
        ::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return fail(QStringLiteral("tiles mbtiles: cannot write %1: %2")
                        .arg(target, error.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : error));
    }
    // Tiles missing from the cache are no failure: the row shows how many of the wanted ones were
    // found, and the status is 0 even when that is none.
    out(QStringLiteral("%1: %2 of the %3 tiles along the route (zoom %4-%5) from the cache\n")
            .arg(target)
            .arg(written)
            .arg(keys.size())
            .arg(from)
            .arg(to));
    return 0;
}

} // namespace

int cmdTiles(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("tiles"),
        {QStringLiteral("tiles info"), QStringLiteral("tiles clear"),
         QStringLiteral("tiles mbtiles FILE --route RECORDING... --zoom A-B [--force]")},
        QStringLiteral("Tells what the map's tile cache holds, empties it, or writes the cached tiles "
                       "along recordings' routes into an MBTiles file for TileSource (from the cache "
                       "only: nothing is downloaded)."));
    line.AddValue(QStringLiteral("route"), QStringLiteral("RECORDING"),
                  QStringLiteral("mbtiles: a recording whose route to take (more than one may be given)."));
    line.AddValue(QStringLiteral("zoom"), QStringLiteral("A-B"),
                  QStringLiteral("mbtiles: the zoom levels, 0 to 19."));
    line.AddValue(
        QStringLiteral("url"), QStringLiteral("TEMPLATE"),
        QStringLiteral("the tile server the tiles came from (default: TileUrl, else OpenStreetMap's)."));
    line.AddValue(QStringLiteral("cache"), QStringLiteral("DIR"),
                  QStringLiteral("the tile cache (default: the player's, in the user's cache folder)."));
    line.AddFlag(QStringLiteral("force"), QStringLiteral("mbtiles: replace FILE when it exists."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    // --url and --cache reach each action through UserSettings; --route, --zoom and --force are
    // read by WriteMbTiles alone.
    return line.RunAction({{QLatin1String("info"), Info},
                           {QLatin1String("clear"), Clear},
                           {QLatin1String("mbtiles"), WriteMbTiles}});
}

} // namespace cli
