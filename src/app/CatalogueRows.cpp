/*
 * Keeps row numbers valid: after entry 2 is removed, rows 0, 1, 3, 4 become 0, 1, 2, 3.
 */
#include "app/CatalogueRows.h"

namespace app
{

void RenumberAfterRemoval(QList<int> &rowValues, int removed)
{
    for (int &value : rowValues)
        if (value > removed)
            --value;
}

int NextRowAtEnd(int marked, int rowCount)
{
    if (marked < 0 || marked + 1 >= rowCount)
        return -1;
    return marked + 1;
}

} // namespace app
