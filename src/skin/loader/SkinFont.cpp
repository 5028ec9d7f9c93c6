#include "skin/loader/SkinFont.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace skin
{

namespace
{

// Installed with every system here (fonts-noto-cjk); it covers Latin too.
const char kCjkFallback[] = "Noto Sans CJK KR";
constexpr int kDefaultPixels = 12;

} // namespace

QFont MakeSkinFont(const QString &face, int height, int weight, bool italic)
{
    QFont font;
    QStringList families;
    if (!face.isEmpty())
        families.append(face);
    families.append(QString::fromLatin1(kCjkFallback));
    font.setFamilies(families);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight <= 0 ? 400 : weight, 1, 1000)));
    font.setItalic(italic);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height == 0) {
        font.setPixelSize(kDefaultPixels);
    } else {
        // A cell height: scale the character height so that ascent plus
        // descent come out at `height`.
        font.setPixelSize(height);
        const int cell = QFontMetrics(font).height();
        if (cell > 0 && cell != height)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(height) * height / cell))));
    }
    return font;
}

QFont DefaultDialogFont()
{
    return MakeSkinFont(QStringLiteral(u"돋움"), -kDefaultPixels, 400);
}

} // namespace skin
