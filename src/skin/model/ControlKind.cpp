/*
 * Translates between a control's type keyword, its kind and the container that holds it, through
 * two constant tables. A kind is the row number in the first table and a container's value is the
 * row number in the second, so the rows must stay in the order of the enums. Several kinds can
 * lead to one container, so a container does not tell the kind.
 */
#include "skin/model/ControlKind.h"

#include <array>

namespace skin
{

namespace
{

struct KindRow {
    const char16_t *keyword;
    ControlContainer container;
};

// Indexed by kind.
constexpr std::array<KindRow, kKindCount> kKinds{{
    {u"", ControlContainer::ImgBtn},
    {u"imgcheckbox", ControlContainer::ImgBtn},
    {u"editbox", ControlContainer::Edit},
    {u"static", ControlContainer::Static},
    {u"listctrl", ControlContainer::SkinListCtrl},
    {u"speed", ControlContainer::SpeedCtrl},
    {u"slider", ControlContainer::Slider},
    {u"map", ControlContainer::MapCtrl},
    {u"graph", ControlContainer::Graph},
    {u"sheet", ControlContainer::SheetCtrl},
    {u"radio", ControlContainer::Button},
    {u"groupbox", ControlContainer::Button},
    {u"button", ControlContainer::Button},
    {u"checkbox", ControlContainer::Button},
    {u"combobox", ControlContainer::ComboBox},
    {u"date", ControlContainer::DateTime},
    {u"time", ControlContainer::DateTime},
    {u"qorplayer", ControlContainer::QorPlayer},
}};

struct ContainerRow {
    quint32 firstNumber;
    const char *name;
};

// Indexed by ControlContainer.
constexpr std::array<ContainerRow, kContainerCount> kContainers{{
    {0xE100, "image button"},
    {0xE200, "edit box"},
    {0xE300, "static text"},
    {0xE400, "list"},
    {0xE500, "speed gauge"},
    {0xE600, "map"},
    {0xE700, "graph"},
    {0xE800, "slider"},
    {0xE900, "sheet"},
    {0xEA00, "button"},
    {0xEE00, "combo box"},
    {0xEF00, "date-time picker"},
    {0xEF50, "player"},
}};

} // namespace

int KindFromKeyword(QStringView keyword)
{
    if (keyword.isEmpty())
        return kKindImgButton;
    // Row 0 is left out because its keyword is empty. "date" matches at row 15, while "Date"
    // matches no row and ends as kind 0.
    for (int kind = 1; kind < kKindCount; ++kind)
        if (keyword == QStringView(kKinds[static_cast<size_t>(kind)].keyword))
            return kind;
    return kKindImgButton;
}

bool IsKnownKeyword(QStringView keyword)
{
    // Kind 0 is the answer for no match, so a different kind proves that a row matched.
    return !keyword.isEmpty() && KindFromKeyword(keyword) != kKindImgButton;
}

QString KeywordOfKind(int kind)
{
    return IsValidKind(kind) ? QString::fromUtf16(kKinds[static_cast<size_t>(kind)].keyword) : QString();
}

ControlContainer ContainerOfKind(int kind)
{
    // An invalid kind ends up with the image buttons, so a caller that must tell it apart tests
    // IsValidKind first.
    return IsValidKind(kind) ? kKinds[static_cast<size_t>(kind)].container : ControlContainer::ImgBtn;
}

quint32 FirstControlNumber(ControlContainer container)
{
    // The container is not range-checked and must be one of the enum's values. A group box (kind
    // 11) lies in Button, whose numbers start at 0xEA00.
    return kContainers[static_cast<size_t>(container)].firstNumber;
}

QString ContainerName(ControlContainer container)
{
    return QString::fromLatin1(kContainers[static_cast<size_t>(container)].name);
}

} // namespace skin
