#pragma once

#include <QtGlobal>

namespace app
{

// The whole second the position label shows. The position arrives ten times
// a second; the label and the skin background behind it are repainted only
// when the second changes.
class ShownSecond
{
public:
    // Takes a position in ms. True when the label must be written with
    // Second(): the whole second differs from the one shown, or `force`.
    bool Update(qint64 ms, bool force);
    // Back to second 0. True when the label showed another second and must
    // be written again.
    bool Reset();
    qint32 Second() const { return m_second; }

private:
    qint32 m_second = 0;
};

} // namespace app
