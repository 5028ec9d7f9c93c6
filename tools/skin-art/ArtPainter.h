#pragma once

#include "ArtManifest.h"

#include <QDir>
#include <QImage>
#include <QString>

namespace skinart
{

// Renders the pictures of a manifest from the SVG files of an art folder.
// Needs a QGuiApplication (fonts). Every failure, Qt SVG's own warnings about
// a file included, is an error: a picture that renders differently from its
// source must not ship.
class ArtPainter
{
public:
    explicit ArtPainter(const QDir &artFolder) : m_art(artFolder) {}

    // An SVG file rendered into `size` (its own size when empty), with every
    // "currentColor" replaced by `ink` when it is valid.
    [[nodiscard]] bool RenderSvg(const QString &source, QSize size, const QColor &ink, QImage &out);

    // One state (0-3, kStateNames) of an image button: the style's plate, the
    // glyph (or nothing) and the label (or nothing), centred side by side.
    [[nodiscard]] bool RenderButton(const ButtonStyle &style, const ButtonJob &job, int state, QImage &out);

    // A window background cut out by a key colour: every pixel less than half
    // covered becomes `key`, every other pixel opaque. The result has no
    // alpha, so the window's shape comes from the key colour alone.
    static QImage Shaped(const QImage &image, const QColor &key);

    const QString &ErrorString() const { return m_error; }

private:
    bool Fail(const QString &why);

    QDir m_art;
    QString m_error;
};

} // namespace skinart
