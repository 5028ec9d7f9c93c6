#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace evidence
{

// RFC 3161 trusted time: a query over a SHA-256 digest, the request to a
// time-stamping authority over HTTP, and the checks of its reply.

// A DER time-stamp query for `sha256` (32 bytes) with a fresh nonce, asking
// for the authority's certificate in the token; empty when it cannot be made.
QByteArray TimeStampQuery(const QByteArray &sha256);

// Posts `query` to the authority at `url` (http or https) and gives its
// reply; false with a sentence in `error` (no connection, an HTTP error, no
// answer within `timeoutMs`). keepGoing is asked while waiting; false stops.
// Waits by handling the calling thread's own events: call it on a job's
// thread or before the thread's event loop runs, never from inside it.
bool RequestTimeStamp(const QString &url, const QByteArray &query, QByteArray &reply, QString &error,
                      const std::function<bool()> &keepGoing = {}, int timeoutMs = 20000);

// Checks that `reply` grants a stamp that answers `query` (version, digest,
// nonce); false with the authority's or the check's words in `error`.
bool CheckTimeStampReply(const QByteArray &query, const QByteArray &reply, QString &error);

// What a stored reply says: the time stamped, and whether it stamps `sha256`
// and carries a signature that its own certificate verifies (trust in the
// authority is the receiver's to decide, with its certificate).
struct StampInfo {
    QDateTime time; // UTC
    bool digestMatches = false;
    bool signatureHolds = false;
};
bool ReadTimeStampReply(const QByteArray &reply, const QByteArray &sha256, StampInfo &info, QString &error);

} // namespace evidence
