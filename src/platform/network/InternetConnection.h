#pragma once

#include <optional>

namespace platform
{

// Whether the computer has an internet connection, as the desktop's network
// service reports it (QNetworkInformation reachability). Where no reachability
// backend loads, the answer is "connected": a missing service must not keep
// web content away for good. Cheap enough to ask on every timer tick.
class InternetConnection
{
public:
    static bool IsConnected();

    // Replaces the real answer (true or false) until reset with
    // std::nullopt. For tests and diagnosis: no network service reports
    // offline on demand.
    static void SetOverride(std::optional<bool> connected);
};

} // namespace platform
