#include "reports/PictureFit.h"

namespace reports
{
namespace
{
constexpr double kMargin = 1.0; // points between the box's edges and the picture
} // namespace

QRectF FitPicture(const QRectF &box, const QSize &pixels, double threshold)
{
    const double w = box.width() - 2 * kMargin;
    const double h = box.height() - 2 * kMargin;
    if (w <= 0 || h <= 0 || pixels.width() <= 0 || pixels.height() <= 0)
        return {};
    const double aspect = double(pixels.width()) / pixels.height();
    bool byHeight = w / h > threshold;
    // The rule assumes pictures of about the threshold's shape; any other
    // shape could leave the box on the side the rule does not set.
    if (byHeight && h * aspect > w)
        byHeight = false;
    else if (!byHeight && w / aspect > h)
        byHeight = true;
    const QSizeF size = byHeight ? QSizeF(h * aspect, h) : QSizeF(w, w / aspect);
    return {QPointF(box.left() + kMargin, box.top() + kMargin), size};
}

} // namespace reports
