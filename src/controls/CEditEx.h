#pragma once

#include "controls/ControlEventSink.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace controls
{

// The skin's edit box: an inner line edit and, in spin mode, up and down
// arrows at its right end that count the number in the edit within limits.
// Every change of the text is reported to the dialog (kNotifyEditChanged,
// source = this CEditEx), queued like a posted message.
class CEditEx : public QWidget, public ControlReporter
{
    Q_OBJECT

public:
    explicit CEditEx(QWidget *parent = nullptr, int number = 0);

    // These go to the inner edit.
    void SetWindowText(const QString &text);
    QString GetWindowText() const;
    void SetReadOnly(bool readOnly);
    // Any character but 0 hides the text behind the style's password
    // character; 0 shows it again.
    void SetPasswordChar(QChar character);
    // 0 means no limit of our own.
    void SetLimitText(int characters);

    // Spin mode shows the arrows over a square at the right end and narrows
    // the edit by it.
    void SetSpinMode(bool on);
    bool IsSpinMode() const { return m_spinMode; }
    void SetSpinLimits(int minimum, int maximum);
    int SpinMinimum() const { return m_spinMinimum; }
    int SpinMaximum() const { return m_spinMaximum; }
    // In spin mode and within the limits, the edit shows `number` in decimal;
    // otherwise nothing changes.
    void SetSpinNumber(int number);

    // The inner widgets, for styles and settings beyond the above.
    QLineEdit *Edit() const { return m_edit; }
    QWidget *SpinButtons() const { return m_spin; }
    QToolButton *UpButton() const { return m_up; }
    QToolButton *DownButton() const { return m_down; }

    QRect EditArea() const { return m_editArea; }
    QRect SpinArea() const { return m_spinArea; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One arrow step: +1 up, -1 down, kept when the result leaves the limits.
    void Spin(int step);
    void PlaceInner();

    int m_spinMinimum = 0;
    int m_spinMaximum = 0;
    QRect m_editArea;
    QRect m_spinArea;
    bool m_spinMode = false;
    QLineEdit *m_edit = nullptr; // child
    QWidget *m_spin = nullptr;   // child: the two arrows
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
};

} // namespace controls
