// What a package's receiver reads from files of the sender's: a checksum
// list, a signer's key and a time-stamp reply. The first byte picks the
// reader; the rest is the file. Besides the sanitizers, a checksum list that
// reads does so again, line for line, once written back.
#include "evidence/CSigningKey.h"
#include "evidence/Sha256Sums.h"
#include "evidence/TimeStamp.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        std::vector<evidence::SumLine> lines, again;
        QString error;
        if (!evidence::ParseSha256Sums(file, lines, error))
            return 0;
        QByteArray written;
        for (const evidence::SumLine &line : lines)
            written += evidence::Sha256SumsLine(line.sha256, line.name);
        if (!evidence::ParseSha256Sums(written, again, error) || again.size() != lines.size())
            std::abort();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (again[i].sha256 != lines[i].sha256 || again[i].name != lines[i].name)
                std::abort();
        return 0;
    }
    case 1: {
        const QByteArray key = evidence::CSigningKey::PublicKeyFromPem(file);
        if (!key.isEmpty() && key.size() != 32)
            std::abort();
        return 0;
    }
    default: {
        evidence::StampInfo info;
        QString error;
        (void)evidence::ReadTimeStampReply(file, QByteArray(32, '\0'), info, error);
        return 0;
    }
    }
}
