// Hands arbitrary text to the written-page policy: the tile server a page
// names must be a plain origin or nothing, and the policy must come before
// every byte of the page, whatever the page holds.
#include "drivingdata/map/WrittenPagePolicy.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QRegularExpression origin(QStringLiteral(R"(^https?://(\*\.)?[a-z0-9.-]+(:[0-9]{1,5})?$)"));
    const QString server = drivingdata::NamedTileServer(page);
    Check(server.isEmpty() || origin.match(server).hasMatch());

    static const QString policy = drivingdata::WrittenPagePolicy();
    const QString written = drivingdata::WithWrittenPagePolicy(page);
    Check(written.endsWith(page));
    const QString prologue = written.left(written.size() - page.size());
    Check(prologue.startsWith(QLatin1String("<!DOCTYPE html>")) && prologue.contains(policy));
    return 0;
}
