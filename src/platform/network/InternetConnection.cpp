#include "platform/network/InternetConnection.h"

#include <QNetworkInformation>

namespace platform
{

namespace
{

std::optional<bool> &Override()
{
    static std::optional<bool> value;
    return value;
}

// Loads the desktop's reachability backend once per process; null when none
// exists here.
QNetworkInformation *Information()
{
    static QNetworkInformation *const info = [] {
        if (!QNetworkInformation::instance())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        return QNetworkInformation::instance();
    }();
    return info;
}

} // namespace

bool InternetConnection::IsConnected()
{
    if (Override())
        return *Override();
    const QNetworkInformation *info = Information();
    if (!info)
        return true;
    // Unknown means the backend could not tell: treated as connected.
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void InternetConnection::SetOverride(std::optional<bool> connected)
{
    Override() = connected;
}

} // namespace platform
