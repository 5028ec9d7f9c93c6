#pragma once

#include "export/JoltFinder.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace controls
{
class CBitmapSlider;
}
namespace skin
{
class CSkinDialog;
}

namespace app
{

// The main window's part in handing a moment over: the jolts of the open
// recording as marks on the position slider, the jumps between them, and the
// export dialog (whose range the slider shows while it is open).
class ExportCommand
{
public:
    // The export dialog's skin description.
    static constexpr const char *kDialogSkin = "export.xml";

    explicit ExportCommand(skin::CSkinDialog &window);

    // A recording opened: its jolts are found and marked.
    void Opened(const QString &front, const QString &rear, std::int64_t durationMs);
    // Nothing open: no marks.
    void Reset();
    const std::vector<exporting::Jolt> &Jolts() const { return m_jolts; }

    // Where J and Shift+J go from positionMs; -1 for nowhere.
    std::int64_t NextJolt(std::int64_t positionMs) const;
    std::int64_t PreviousJolt(std::int64_t positionMs) const;

    // A trip opened as one timeline from its first recording (front, rear):
    // its length, its jolts and joins on the timeline's clock; the slider
    // marks both.
    void OpenedTrip(const QString &front, const QString &rear, std::int64_t durationMs,
                    std::vector<exporting::Jolt> jolts, const QList<std::int64_t> &joins);

    // Runs the export dialog for the open recording at positionMs; mph is
    // the speed unit the skin shows, addressUrl the report's address service
    // (empty: the skin's "address_url"); following the recordings after the
    // open one in its trip, which a range may run on into. Returns the
    // dialog's result (1 exported).
    int Run(std::int64_t positionMs, bool mph, const QString &addressUrl, const QString &tsaUrl = {},
            const QStringList &following = {});

private:
    controls::CBitmapSlider *Slider() const;

    skin::CSkinDialog &m_window;
    QString m_front, m_rear;
    std::int64_t m_durationMs = 0;
    std::vector<exporting::Jolt> m_jolts;
    QString m_outFolder; // the last folder exported into, for this run of the player
};

} // namespace app
