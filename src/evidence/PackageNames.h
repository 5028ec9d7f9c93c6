#pragma once

#include <QString>

namespace evidence
{

// The files of a package that bind the rest: the checksum list of every other
// file, its signature, the signer's public key, the originals' checksums and
// the time stamp over the list (the query is kept while no stamp came back).
inline const QString kSumsFile = QStringLiteral("SHA256SUMS");
inline const QString kSignatureFile = QStringLiteral("SHA256SUMS.sig");
inline const QString kSignerFile = QStringLiteral("signer.pub");
inline const QString kOriginalsFile = QStringLiteral("ORIGINALS.sha256");
inline const QString kStampFile = QStringLiteral("timestamp.tsr");
inline const QString kStampQueryFile = QStringLiteral("timestamp.tsq");

} // namespace evidence
