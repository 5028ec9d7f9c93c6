#pragma once

#include "skin/loader/SkinAttributes.h"
#include "skin/loader/SkinWindowInfo.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringView>

#include <functional>

class CXmlNode;
class QWidget;

namespace skin
{

class CSkin;
class CSkinDiagnostics;
class CSkinDialog;
class CSkinElement;

// One run of the skin loader: fills a CSkin's model and a window from a skin
// description, and the window settings from its root element. Whatever it
// reads, skips or cannot use is told to the skin's diagnostics when set.
class CSkinLoader
{
public:
    CSkinLoader(CSkin &skin, CSkinDialog &window, SkinWindowInfo &info);

    // What all the pictures of one skin may take decoded, together.
    static constexpr qint64 kPictureBudget = qint64(512) << 20;
    // Another bound than kPictureBudget (tests, tools); 0 restores it.
    static void SetPictureBudget(qint64 bytes) { s_pictureBudget = bytes > 0 ? bytes : kPictureBudget; }

    // Parses `text` and loads what the parser made of it; false when it made
    // no element.
    bool Load(QStringView text);

    // A skin makes at most this many control windows (its sheet pages
    // included): Qt paints sibling windows recursively, and many thousands
    // of them exhaust the stack.
    static constexpr int kMaxControls = 4096;
    // The largest width or height of a window or a control, in pixels.
    static constexpr int kMaxSide = 16384;

private:
    void LoadRoot(const CXmlNode &root);
    // The root's "stretch" band; empty when absent or unusable (reported).
    QRect Stretch(const CSkinElement &root);
    void Walk(const CXmlNode &element, const QRect &parent);
    void LoadArea(const CXmlNode &node, const QRect &parent);
    void LoadImage(const CXmlNode &node, const QRect &parent);
    void LoadText(const CXmlNode &node, const QRect &parent);
    void LoadGroup(const CXmlNode &node, const QRect &parent);
    void LoadControl(const CXmlNode &node, const QRect &parent);
    void LoadFont(const CXmlNode &root);
    // Lets the element follow the window's size from `design` (its
    // rectangle at the skin's size) as its anchors say, inside the current
    // frame; returns its index as a frame.
    int Follow(const CSkinElement &element, const QRect &design, std::function<void(const QRect &)> apply);

    // A skin bitmap by the path the skin gives; a path that does not load is
    // reported on `node` (attribute `attribute`). Null when it does not load.
    QImage LoadBitmap(const CXmlNode &node, const QString &attribute, const QString &path);
    // The file of a skin picture by the path the skin gives; a path the skin
    // may not use is reported the same way and gives an empty string, as an
    // empty path does.
    // Its decoded size counts against the skin's bound: over it, it is
    // reported and empty.
    QString PictureFile(const CXmlNode &node, const QString &attribute, const QString &path);
    // The file alone, resolved and checked against the skin's folder.
    QString ResolvePicture(const CXmlNode &node, const QString &attribute, const QString &path);
    // Why a picture over the bound is left out.
    QString OverBudget() const;
    // Loads a sheet page element into `page`.
    void LoadPage(const CXmlNode &page, QWidget *sheet);
    void Report(const CXmlNode &node, const QString &attribute, const QString &reason);
    // Why the control element `node` is not made; empty when it is made.
    QString ControlRefusal(const CXmlNode &node, const QRect &parent) const;
    // Why a window or control of `size` is refused; empty when it is not.
    static QString Oversized(const CXmlNode &node, const QSize &size);

    friend class CControlRequest;

    CSkin &m_skin;
    CSkinDialog &m_window;
    SkinWindowInfo &m_info;
    CSkinDiagnostics *m_diagnostics;
    qint64 m_pictureBytes = 0; // decoded so far
    static inline qint64 s_pictureBudget = kPictureBudget;
    // The group whose elements load now, in the skin's layout.
    int m_frame = CSkinLayout::kWindowFrame;
    // Whether what loads follows the window (a sheet page does not).
    bool m_follows = true;
};

} // namespace skin
