#include "reports/LocalTimeText.h"

#include <ctime>
#include <limits>

namespace reports
{

QString LocalTimeText(std::int64_t seconds, const char *format)
{
    if (seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max())
        return {};
    const std::time_t t = static_cast<std::time_t>(seconds);
    // The zone can change while the player runs (and does in tests).
    tzset();
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return QString::fromLocal8Bit(buffer, qsizetype(n));
}

} // namespace reports
