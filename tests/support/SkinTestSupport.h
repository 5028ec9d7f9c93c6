#pragma once

// Shared by the skin engine's tests: a folder of generated skin bitmaps that
// the loader takes relative paths from, and a dialog that counts what its
// bound members receive.
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Readable failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace skintest
{

// A temporary folder that is the skin folder while it lives.
class SkinFolder
{
public:
    SkinFolder() : m_previous(CSkinPackStore::Instance().Folder())
    {
        CSkinPackStore::Instance().SetFolder(m_dir.path());
    }
    ~SkinFolder() { CSkinPackStore::Instance().SetFolder(m_previous); }
    SkinFolder(const SkinFolder &) = delete;
    SkinFolder &operator=(const SkinFolder &) = delete;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Writes `image` under `name` (format by extension); the name may hold
    // folders, which are made.
    void Save(const QString &name, const QImage &image) const
    {
        QDir(m_dir.path()).mkpath(QFileInfo(Path(name)).path());
        EXPECT_TRUE(image.save(Path(name))) << name.toStdString();
    }
    // A picture of one colour.
    void Solid(const QString &name, QSize size, QRgb colour) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        Save(name, image);
    }
    // A picture of `colour` with a `cut` frame of `border` pixels around it
    // (the transparent colour of a shaped window or button).
    void Framed(const QString &name, QSize size, QRgb colour, QRgb cut, int border) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(cut);
        QPainter(&image).fillRect(QRect(QPoint(0, 0), size).adjusted(border, border, -border, -border),
                                  QColor::fromRgb(colour));
        Save(name, image);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A skinned dialog whose members count the bound events.
class TestDialog : public skin::CSkinDialog
{
public:
    using skin::CSkinDialog::CSkinDialog;

    void OnClick() { ++clicks; }
    void OnOtherClick() { ++otherClicks; }
    void OnChange(std::intptr_t param) { changes.push_back(param); }
    void OnItem(int item, int subItem) { items.emplace_back(item, subItem); }

    // Loads `xml` and fails the test when it does not load.
    void Load(const QString &xml, bool reload = true) { ASSERT_TRUE(LoadSkinText(xml, reload)); }

    int clicks = 0;
    int otherClicks = 0;
    std::vector<std::intptr_t> changes;
    std::vector<std::pair<int, int>> items;

    using skin::CSkinDialog::PaintSkin;
};

} // namespace skintest
