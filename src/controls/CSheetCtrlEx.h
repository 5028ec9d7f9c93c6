#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QTabWidget;

namespace controls
{

// The skin's tab sheet: a tab control over the sheet's inner rectangle and one
// page widget per tab, laid over the tab control's panel. The sheet owns its
// pages. Choosing a tab shows its page; a resize or a show of the sheet shows
// the current page again, which stays the first one: a tab chosen by the user
// does not become current.
class CSheetCtrlEx : public QWidget
{
    Q_OBJECT

public:
    explicit CSheetCtrlEx(QWidget *parent = nullptr);

    // Adds a tab titled `title` at the end for `page`, which the sheet takes
    // over (it becomes the sheet's child, hidden until selected). False, with
    // nothing added, when `page` is null.
    bool InsertPage(const QString &name, const QString &title, QWidget *page);

    // Places the tab control on the inner rectangle and shows it; shows page
    // `index` over the panel, selects its tab and hides every other page. An
    // index that names no page hides them all.
    void SelectPage(int index);

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    QWidget *Page(int index) const;
    QString PageName(int index) const;
    int CurrentPage() const { return m_current; }
    // (2, 2) to (width - 4, height - 4), right and bottom exclusive.
    QRect InnerRect() const { return m_inner; }
    QTabWidget *TabControl() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QTabWidget *m_tabs = nullptr; // child; its tab pages are empty stand-ins
    QList<QWidget *> m_pages;     // children of the sheet
    QStringList m_names;
    int m_current = 0;
    QRect m_inner;
    bool m_selecting = false; // SelectPage is choosing the tab itself
};

} // namespace controls
