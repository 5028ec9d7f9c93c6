#pragma once

#include "skin/dialogs/CFramedDialog.h"

#include <QString>

#include <vector>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace skin
{

// The message box of the player: a framed dark dialog (the title drawn in
// its band) with an icon, the text, the buttons of the flags in a row on
// the right and, when given, the details under a "Details" button. It is
// as wide as its longest line needs, within limits, and wraps beyond them.
// exec() returns the MessageBoxResult of the button chosen; Escape gives
// Cancel when the box has one, else its only button, and does nothing in a
// Yes/No or Abort/Retry/Ignore box.
class CSkinMessageBox : public CFramedDialog
{
    Q_OBJECT

public:
    CSkinMessageBox(const QString &text, const QString &caption, unsigned flags, const QString &details,
                    QWidget *parent = nullptr);

    QPushButton *Button(int result) const;
    QPushButton *DefaultButton() const { return m_default; }
    QString Text() const;

    void reject() override;

private:
    struct Choice {
        QPushButton *button;
        int result;
    };

    void AddButtons(unsigned flags);
    void AddDetails(const QString &details, QHBoxLayout *row);

    QLabel *m_text = nullptr;
    QPlainTextEdit *m_details = nullptr;
    QPushButton *m_default = nullptr;
    std::vector<Choice> m_choices;
    int m_escapeResult = 0; // 0: Escape does nothing
};

} // namespace skin
