/*
 * Renders the artwork: RenderSvg turns one SVG file into an image, RenderButton sets such an image
 * and a label on a coloured plate for one state, and Shaped replaces transparency by a key colour.
 * The rendering methods return false after storing the reason in m_error, and their output image
 * may then be partly drawn. Warnings reach RenderSvg through a global pointer, because a Qt
 * message handler is a plain function without an object of its own.
 */
#include "ArtPainter.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace skinart
{

namespace
{

// Qt SVG reports what it cannot render as warnings; collect them while one
// file renders so that they fail the picture instead of scrolling past.
QStringList *g_warnings = nullptr;

// While this handler is installed, debug and info messages are dropped, not passed on to the
// previous handler.
void CollectWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (g_warnings && type != QtDebugMsg && type != QtInfoMsg)
        g_warnings->append(message);
}

// Redirects Qt's messages into a list for as long as the object lives, so every way out of the
// block restores the old handler. Scopes must not be nested: the end of an inner one clears the
// pointer that the outer one still needs.
class WarningScope
{
public:
    explicit WarningScope(QStringList &warnings) : m_previous(qInstallMessageHandler(CollectWarning))
    {
        g_warnings = &warnings;
    }
    ~WarningScope()
    {
        g_warnings = nullptr;
        qInstallMessageHandler(m_previous);
    }
    // A copy would put the old handler back a second time when it is destroyed.
    WarningScope(const WarningScope &) = delete;
    WarningScope &operator=(const WarningScope &) = delete;

private:
    QtMessageHandler m_previous;
};

QImage Transparent(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so without this old memory would show around the
    // drawing.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

bool ArtPainter::Fail(const QString &why)
{
    m_error = why;
    return false;
}

// size is taken by value because an empty one is replaced by the SVG's own size.
bool ArtPainter::RenderSvg(const QString &source, QSize size, const QColor &ink, QImage &out)
{
    QFile file(m_art.filePath(source));
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
    // The ink is put in as text before parsing, so all occurrences of the word in the file change,
    // to a form like "#203040".
    QByteArray svg = file.readAll();
    if (ink.isValid())
        svg.replace("currentColor", ink.name().toLatin1());

    QStringList warnings;
    {
        // Created before the renderer so that warnings from parsing are caught as well as those
        // from drawing. The block also ends the painter before the image is handed out.
        const WarningScope scope(warnings);
        QSvgRenderer renderer(svg);
        if (!renderer.isValid())
            return Fail(QStringLiteral("%1: not a valid SVG document").arg(file.fileName()));
        if (size.isEmpty())
            size = renderer.defaultSize();
        if (size.isEmpty())
            return Fail(QStringLiteral("%1: the SVG has no size").arg(file.fileName()));
        out = Transparent(size);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), size));
    }
    if (!warnings.isEmpty())
        return Fail(QStringLiteral("%1: %2").arg(file.fileName(), warnings.join(QStringLiteral("; "))));
    return true;
}

bool ArtPainter::RenderButton(const ButtonStyle &style, const ButtonJob &job, int state, QImage &out)
{
    // at() throws for a state outside 0 to 3 instead of reading past the array.
    const StateColours &colours = style.states.at(state);
    QImage glyph;
    if (!job.glyph.isEmpty() && !RenderSvg(job.glyph, QSize(style.glyph, style.glyph), colours.ink, glyph))
        return false;

    out = Transparent(style.size);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.plate);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), style.size), style.radius, style.radius);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(style.fontPx);
    font.setWeight(style.bold ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics metrics(font);
    // The gap is needed only between two parts. With a width of 120, a glyph of 20 and a label of
    // 50, total is 76, so the glyph starts at x = 22 and the label at 22 + 20 + 6 = 48.
    const int gap = glyph.isNull() || job.label.isEmpty() ? 0 : 6;
    const int labelWidth = job.label.isEmpty() ? 0 : metrics.horizontalAdvance(job.label);
    const int glyphWidth = glyph.isNull() ? 0 : glyph.width();
    const int total = glyphWidth + gap + labelWidth;
    if (total > style.size.width())
        return Fail(QStringLiteral("%1: the label \"%2\" does not fit into %3 pixels")
                        .arg(job.output, job.label)
                        .arg(style.size.width()));
    int x = (style.size.width() - total) / 2;
    if (!glyph.isNull()) {
        painter.drawImage(QPoint(x, (style.size.height() - glyph.height()) / 2), glyph);
        x += glyphWidth + gap;
    }
    if (!job.label.isEmpty()) {
        painter.setFont(font);
        // The pen was switched off to draw the plate without an outline, and text needs one.
        painter.setPen(colours.ink);
        // The spare pixel does not move the text, which is aligned to the left.
        const QRect box(x, 0, labelWidth + 1, style.size.height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, job.label);
    }
    return true;
}

QImage ArtPainter::Shaped(const QImage &image, const QColor &key)
{
    // Leaving the premultiplied format restores the full colour of half-transparent pixels, which
    // would otherwise turn out too dark once their alpha is dropped.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage shaped(argb.size(), QImage::Format_RGB32);
    const QRgb keyRgb = key.rgb();
    for (int y = 0; y < argb.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        auto *outLine = reinterpret_cast<QRgb *>(shaped.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = in[x];
            // Alpha is decided at the halfway mark with no blending towards the key, so no tinted
            // fringe remains. If a kept pixel equals the key, the lowest bit of its blue is
            // flipped: #FF00FF becomes #FF00FE.
            outLine[x] = qAlpha(pixel) < 128 ? keyRgb : qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
            // An edge pixel that happens to be the key would cut a hole.
            if (qAlpha(pixel) >= 128 && (outLine[x] & RGB_MASK) == (keyRgb & RGB_MASK))
                outLine[x] ^= 0x000001;
        }
    }
    return shaped;
}

} // namespace skinart
