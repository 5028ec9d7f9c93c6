#pragma once

#include "drivingdata/CGps.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace drivingdata
{

struct AddressLookupOptions {
    static constexpr int kDefaultTimeoutMs = 10000;
    // The whole request, from sending to the last byte of the answer.
    int timeoutMs = kDefaultTimeoutMs;
    // Shows a failure to the user (a connection, transfer or HTTP error, or
    // the time-out); none keeps failures silent. An answer without an address
    // is no failure.
    std::function<void(const QString &message)> onFailure;
};

// The street address of the fix, from one HTTP GET of the address that the
// template gives for the fix's position (RequestAddress), read out of the
// answer by FindAddress. Empty when the request fails (after telling
// options.onFailure) or the answer holds no address.
//
// Up to three redirects are followed, each only to the same host and port
// (or from http to https on the same host); an HTTP error status is a
// failure named by its code, whatever the body holds.
//
// Blocks the calling thread, handling its events until the answer is in: for
// a job's thread or a program's thread before its event loop runs, never the
// GUI thread while its loop runs.
QString LookUpAddress(const QString &urlTemplate, const CGps &sample,
                      const AddressLookupOptions &options = {});

// "%f,%f": the fix's latitude and longitude in decimal degrees, six decimals
// each with a point, whatever the locale ("-33.856784,-151.215297").
QString CoordinatesText(const CGps &sample);

// The request address: the template with its first "%s" replaced by the
// coordinates text, and every "{lat}" and "{lon}" by the latitude and the
// longitude alone. Plain text replacement: nothing else in the template has
// a meaning.
QString RequestAddress(const QString &urlTemplate, const CGps &sample);

// The address in an answer, decoded as UTF-8: the text of the first
// "<formatted_address>" element without its first word (a text of one word
// stays whole); in an answer without one, the text of the first "<result>"
// element. White space around the address is removed and XML character
// references are decoded. Empty when there is none.
QString FindAddress(const QByteArray &answer);

} // namespace drivingdata
