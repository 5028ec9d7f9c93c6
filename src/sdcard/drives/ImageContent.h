#pragma once

#include <QString>

namespace sdcard
{

// What an image file about to be formatted holds, when that is more than
// zeros: "a FAT volume", "an exFAT volume", "a GPT partition table", "an MBR
// partition table", or "data (the first byte that is not zero at offset N)".
// Empty for a file of zeros only (a new image, sparse or not). Holes of a
// sparse file are skipped unread. `fd` is open for reading; its offset moves.
QString ImageContent(int fd);

} // namespace sdcard
