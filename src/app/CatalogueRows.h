#pragma once

#include <QList>

namespace app
{

// List rows carry the index of their catalogue entry. After entry `removed`
// has left the catalogue, every value above it moves down by one, so that
// each row still opens the recording it shows. Values at or below `removed`
// stay (the row of `removed` itself is expected to be gone already).
void RenumberAfterRemoval(QList<int> &rowValues, int removed);

// The row that follows row `marked` at the end of a recording: marked + 1,
// or -1 when nothing is marked or the marked row is the last of `rowCount`.
int NextRowAtEnd(int marked, int rowCount);

} // namespace app
