/*
 * Offers the removable drives in a combo box and reports whether the user confirmed one. Fill
 * copies the drives and the skin's texts into the widgets once, on DoModal or on showing,
 * whichever comes first, so both must be set before that.
 */
#include "sdcard/dialogs/CSelDriveDlg.h"

#include "skin/model/CSkin.h"
#include "skin/model/CSkinText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace sdcard
{

CSelDriveDlg::CSelDriveDlg(QWidget *parent)
    : CFramedDialog(parent), m_combo(new QComboBox(this)),
      m_ok(new QPushButton(QStringLiteral("확인"), this)),
      m_cancel(new QPushButton(QStringLiteral("취소"), this))
{
    setWindowTitle(QStringLiteral("Select removable drive"));
    m_combo->setEditable(false);
    m_combo->setMinimumWidth(320);
    m_ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    Body()->addWidget(m_combo);
    Body()->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The combo box sends -1 when nothing is selected; skipping it keeps the last real index.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_selected = index;
    });
}

void CSelDriveDlg::Fill()
{
    if (m_filled)
        return;
    m_filled = true;
    for (const platform::RemovableDrive &drive : std::as_const(m_drives))
        m_combo->addItem(drive.DisplayText());
    m_combo->setCurrentIndex(m_drives.isEmpty() ? -1 : 0);
    // An empty list also leaves 0 here, so the index means a drive only when there are drives.
    m_selected = 0;
    // Without a skin, or where it lacks a text, the constructor's captions stay.
    if (!m_skin)
        return;
    if (const skin::CSkinText *title = m_skin->GetText(QStringLiteral("sel_drive_title")))
        setWindowTitle(title->text);
    if (const skin::CSkinText *ok = m_skin->GetText(QStringLiteral("sel_drive_ok")))
        m_ok->setText(ok->text);
    if (const skin::CSkinText *cancel = m_skin->GetText(QStringLiteral("sel_drive_cancel")))
        m_cancel->setText(cancel->text);
}

void CSelDriveDlg::showEvent(QShowEvent *event)
{
    Fill();
    CFramedDialog::showEvent(event);
}

int CSelDriveDlg::DoModal()
{
    Fill();
    // Every result other than kIdOk becomes 2, so callers have just two values to handle.
    return exec() == skin::kIdOk ? 1 : 2;
}

} // namespace sdcard
