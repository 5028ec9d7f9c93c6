/*
 * Keeps a tab control and a set of page widgets in step by index. InsertPage appends to the tabs,
 * the pages and the names together; a tab change, a resize or a show of the sheet goes through
 * SelectPage, which shows one page and hides the others. m_selecting marks tab changes made by the
 * code itself, so that the currentChanged handler does not call SelectPage for them.
 */
#include "controls/CSheetCtrlEx.h"

#include <QTabWidget>

namespace controls
{

CSheetCtrlEx::CSheetCtrlEx(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    m_tabs = new QTabWidget(this);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_selecting)
            SelectPage(index);
    });
}

bool CSheetCtrlEx::InsertPage(const QString &name, const QString &title, QWidget *page)
{
    if (!page)
        return false;
    m_selecting = true; // the first tab becomes current on its own
    m_tabs->addTab(new QWidget, title);
    m_selecting = false;
    page->hide();
    page->setParent(this);
    m_pages.append(page);
    m_names.append(name);
    return true;
}

QWidget *CSheetCtrlEx::Page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index] : nullptr;
}

QString CSheetCtrlEx::PageName(int index) const
{
    return index >= 0 && index < m_names.size() ? m_names[index] : QString();
}

void CSheetCtrlEx::SelectPage(int index)
{
    m_tabs->setGeometry(m_inner);
    m_tabs->show();
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i == index)
            continue;
        m_pages[i]->hide();
    }
    QWidget *page = Page(index);
    if (!page)
        return;
    // Inside the panel: inner left + 1, inner top + 21, to inner right - 6
    // and inner bottom - 25.
    page->setGeometry(3, 23, width() - 10, height() - 29);
    page->show();
    // Page and tab control are siblings, so the page has to be on top of the panel to be seen.
    page->raise();
    m_selecting = true;
    m_tabs->setCurrentIndex(index);
    m_selecting = false;
}

void CSheetCtrlEx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // QRect's corner points are inclusive, hence the extra -1: a sheet of 400 by 300 gets (2, 2)
    // to (395, 295).
    m_inner = QRect(QPoint(2, 2), QPoint(width() - 4 - 1, height() - 4 - 1));
    SelectPage(m_current);
}

void CSheetCtrlEx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    SelectPage(m_current);
}

} // namespace controls
