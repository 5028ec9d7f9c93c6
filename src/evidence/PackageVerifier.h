#pragma once

#include "evidence/TimeStamp.h"

#include <QString>
#include <QStringList>

namespace evidence
{

struct VerifyOptions {
    QString package;     // the package folder
    QString originals;   // a folder holding the original recordings; empty: not checked
    QString fingerprint; // the key that must have signed; empty: any key
};

struct VerifyResult {
    QStringList problems; // one sentence a problem, each starting with the file's name
    int filesChecked = 0; // files whose checksum held
    QString signer;       // the fingerprint of signer.pub, when it could be read
    bool stamped = false; // a time stamp over SHA256SUMS is present and holds
    QDateTime stampTime;  // its time (UTC)
    int originalsChecked = 0;
};

// Checks a package as its receiver would: every file's checksum in
// SHA256SUMS, no file beside them, the signature of SHA256SUMS by
// signer.pub (and that it is the given key), the time stamp's digest and
// signature, and with an originals folder the recordings ORIGINALS.sha256
// lists. Reads regular files only and never follows a link.
VerifyResult VerifyPackage(const VerifyOptions &options);

} // namespace evidence
