/*
 * Keeps the front and rear file, length and jolts of whatever is open, and feeds them to the
 * position slider and the export dialog. Opened and OpenedTrip each replace that state and the
 * slider's marks; Reset empties both. The jolt jumps and Run only read what the last of these
 * calls left, so one of them has to come first for there to be anything to jump to or export. The
 * output folder is separate: it outlives Reset and carries over from one Run to the next.
 */
#include "app/ui/ExportCommand.h"

#include "controls/CBitmapSlider.h"
#include "export/ExportRange.h"
#include "export/dialogs/CExportDlg.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

namespace app
{

ExportCommand::ExportCommand(skin::CSkinDialog &window) : m_window(window) {}

// Looked up by name at each use rather than held; callers check for null, so a skin without this
// slider only loses the marks and the highlight.
controls::CBitmapSlider *ExportCommand::Slider() const
{
    return m_window.GetControlAs<controls::CBitmapSlider>(skin::kKindSlider, QStringLiteral("play_slider"));
}

void ExportCommand::Opened(const QString &front, const QString &rear, std::int64_t durationMs)
{
    m_front = front;
    m_rear = rear;
    m_durationMs = durationMs;
    m_jolts = exporting::FindRecordingJolts(front);
    QList<int> marks;
    for (const exporting::Jolt &j : m_jolts)
        marks.append(j.timeMs);
    if (controls::CBitmapSlider *slider = Slider())
        slider->SetMarks(marks);
}

void ExportCommand::OpenedTrip(const QString &front, const QString &rear, std::int64_t durationMs,
                               std::vector<exporting::Jolt> jolts, const QList<std::int64_t> &joins)
{
    m_front = front;
    m_rear = rear;
    m_durationMs = durationMs;
    // From here on the jolts are read from m_jolts, since the parameter has been moved from.
    m_jolts = std::move(jolts);
    QList<int> marks;
    for (const exporting::Jolt &j : m_jolts)
        marks.append(j.timeMs);
    for (const std::int64_t join : joins)
        marks.append(int(join));
    // Joins were appended after all the jolts: jolts at 5000 and 90000 with a join at 60000 need
    // sorting to give 5000, 60000, 90000. m_jolts gets no joins, so the jolt jumps pass over them.
    std::sort(marks.begin(), marks.end());
    if (controls::CBitmapSlider *slider = Slider())
        slider->SetMarks(marks);
}

void ExportCommand::Reset()
{
    m_front.clear();
    m_rear.clear();
    m_durationMs = 0;
    m_jolts.clear();
    if (controls::CBitmapSlider *slider = Slider()) {
        slider->SetMarks({});
        slider->ClearHighlight();
    }
}

std::int64_t ExportCommand::NextJolt(std::int64_t positionMs) const
{
    return exporting::NextJoltAfter(m_jolts, positionMs);
}

std::int64_t ExportCommand::PreviousJolt(std::int64_t positionMs) const
{
    return exporting::PreviousJoltBefore(m_jolts, positionMs);
}

int ExportCommand::Run(std::int64_t positionMs, bool mph, const QString &addressUrl, const QString &tsaUrl,
                       const QStringList &following)
{
    // An empty front path means nothing is open; no dialog is shown.
    if (m_front.isEmpty())
        return 0;
    exporting::CExportDlg dialog(QString::fromLatin1(kDialogSkin), &m_window);
    exporting::CExportDlg::Recording recording;
    recording.front = m_front;
    recording.rear = m_rear;
    recording.durationMs = m_durationMs;
    recording.positionMs = positionMs;
    recording.jolts = m_jolts;
    recording.mph = mph;
    recording.addressUrl = addressUrl;
    recording.tsaUrl = tsaUrl;
    recording.following = following;
    if (addressUrl.isEmpty())
        if (const skin::CSkinText *url = m_window.Skin().GetText(QStringLiteral("address_url")))
            recording.addressUrl = url->text;
    dialog.SetRecording(recording);
    // First use: a folder of its own under the user's videos, made when the
    // first export goes into it.
    if (m_outFolder.isEmpty())
        m_outFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                          .filePath(QStringLiteral("dashplay exports"));
    dialog.SetOutFolder(m_outFolder);
    controls::CBitmapSlider *slider = Slider();
    dialog.SetRangeShown([slider](std::int64_t from, std::int64_t to) {
        if (slider)
            slider->SetHighlight(int(from), int(to));
    });
    const int result = dialog.DoModal();
    // Read back whatever the result, not only after an export.
    m_outFolder = dialog.OutFolder();
    if (slider)
        slider->ClearHighlight();
    return result;
}

} // namespace app
