#pragma once

namespace skin
{

// The non-window items of a skin, as GetItem and FirstItem/NextItem name them.
enum SkinItemType : int {
    kItemArea = 0,  // CSkinArea
    kItemImage = 1, // CSkinImage
    kItemText = 2,  // CSkinText
};

// Common base of areas, images and texts, so that one lookup can return any
// of them; cast by the type asked for.
class CSkinItem
{
public:
    virtual ~CSkinItem() = default;
};

} // namespace skin
