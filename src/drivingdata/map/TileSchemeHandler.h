#pragma once

#include "drivingdata/map/MapTiles.h"

#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace drivingdata
{

class TileFetcher;

// Answers the map pages' tile addresses (dashplay-tile://tiles/Z/X/Y) with
// the tiles a TileFetcher gets; a tile the page stops waiting for is
// dropped. A tile it cannot get fails, so the page's map shows it missing.
class TileSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    explicit TileSchemeHandler(QObject *parent = nullptr);
    ~TileSchemeHandler() override;

    // The handler of `profile` (installed on it when it has none yet).
    static TileSchemeHandler &Of(QWebEngineProfile *profile);

    // Starts over with these settings: a new fetcher, a refusal forgotten.
    void Configure(const TileSettings &settings);
    // The server the map page named, for when the settings name none.
    void SetPageServer(const QString &origin);

    TileFetcher &Fetcher() const { return *m_fetcher; }
    // The refusal notice of the tile server, or empty.
    QString Notice() const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

signals:
    // The tile server refused tiles; `notice` says so for the user.
    void Refused(const QString &notice);

private:
    TileFetcher *m_fetcher = nullptr; // child
    QString m_pageServer;
};

} // namespace drivingdata
