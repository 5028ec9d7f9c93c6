#pragma once

class QWebEngineProfile;

namespace drivingdata
{

// The application's own address schemes for its web views. The web engine
// must learn them before it starts; this file registers them from a
// constructor function, before main runs, in every program that links it.
//
//   dashplay-page://page/N    a written page (WrittenPages), its policy first
//   dashplay-tile://tiles/Z/X/Y  a map tile, fetched by the application
//                             (TileSchemeHandler), never by the engine

inline constexpr char kPageScheme[] = "dashplay-page";
inline constexpr char kTileScheme[] = "dashplay-tile";

// Registers both schemes with the web engine unless that was done. Safe to
// call more than once; it must run before the first web view exists.
void RegisterWebSchemes();

// Installs the handlers of both schemes on `profile` unless it has them.
void InstallWebSchemes(QWebEngineProfile *profile);

// Whether InstallWebSchemes was called in this program (a web view exists or
// existed), without asking the web engine, which would start it.
bool WebSchemesInstalled();

} // namespace drivingdata
