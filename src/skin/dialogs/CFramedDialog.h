#pragma once

#include "skin/dialogs/CBitmapDialog.h"

class QVBoxLayout;

namespace skin
{

// A dialog built of widgets rather than of a skin description, dressed as
// the skinned windows are: no frame from the window system, the skin's dark
// panel with its outline, and the window title drawn in a title band at the
// top, by which the dialog is dragged. Its widgets go into Body(), a
// layout below the band.
class CFramedDialog : public CBitmapDialog
{
    Q_OBJECT

public:
    static constexpr int kTitleHeight = 36;

    explicit CFramedDialog(QWidget *parent = nullptr);

    QVBoxLayout *Body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVBoxLayout *m_body;
};

} // namespace skin
