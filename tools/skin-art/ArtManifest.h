#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

#include <array>

namespace skinart
{

// The four pictures of an image button, in the order the skin names them:
// "normal", "hover", "click" (pressed, or checked for a check box) and
// "disable".
inline constexpr std::array<const char *, 4> kStateNames = {"normal", "hover", "click", "disable"};

// Colours of one button state: the plate behind the glyph and the ink of
// the glyph and the label.
struct StateColours {
    QColor plate;
    QColor ink;
};

// A look shared by buttons: size, corner radius, glyph size, label size and
// the colours of each state.
struct ButtonStyle {
    QSize size;
    int radius = 0;
    int glyph = 20;    // glyph box edge in pixels
    int fontPx = 13;   // label font size in pixels
    bool bold = false; // label weight
    std::array<StateColours, 4> states;
};

// One picture to render from an SVG file.
struct PictureJob {
    QString output; // file name without ".png"
    QString source; // SVG path relative to the art folder
    QSize size;     // empty: the SVG's own size
    QColor ink;     // invalid: keep "currentColor" as the SVG has it (black)
    QColor key;     // valid: a window background shaped by this colour
    int line = 0;
};

// One image button: four pictures, one per state.
struct ButtonJob {
    QString output; // prefix; the states are OUTPUT_normal.png ...
    QString style;
    QString glyph; // SVG path, may be empty
    QString label; // may be empty
    int line = 0;
};

// The whole list of pictures of a skin, read from a manifest:
//
//   # comment
//   style NAME WxH radius=R [glyph=PX] [font=PX] [bold]
//         normal=PLATE/INK hover=PLATE/INK click=PLATE/INK disable=PLATE/INK
//   button OUTPUT STYLE [glyph=FILE.svg] [label="Text"]
//   picture OUTPUT FILE.svg [size=WxH] [ink=#RRGGBB] [key=#RRGGBB]
//
// A line ending in a backslash continues on the next line. Colours are
// "#RRGGBB". Each glyph SVG draws with "currentColor", which is replaced by
// the ink of the state being rendered.
class ArtManifest
{
public:
    // False with ErrorString() ("LINE: reason") when the text does not parse.
    [[nodiscard]] bool Parse(const QString &text);
    const QString &ErrorString() const { return m_error; }

    const QMap<QString, ButtonStyle> &Styles() const { return m_styles; }
    const QList<ButtonJob> &Buttons() const { return m_buttons; }
    const QList<PictureJob> &Pictures() const { return m_pictures; }

private:
    bool ParseLine(const QStringList &words, int line);
    bool ParseStyle(const QStringList &words, int line);
    bool ParseButton(const QStringList &words, int line);
    bool ParsePicture(const QStringList &words, int line);
    bool Fail(int line, const QString &why);

    QMap<QString, ButtonStyle> m_styles;
    QList<ButtonJob> m_buttons;
    QList<PictureJob> m_pictures;
    QString m_error;
};

} // namespace skinart
