/*
 * Cuts each position to a whole second, so positions from 1000 to 1999 ms cause one label write
 * unless forced.
 */
#include "app/ShownSecond.h"

#include "app/TimeText.h"

namespace app
{

bool ShownSecond::Update(qint64 ms, bool force)
{
    const qint32 second = WholeSeconds(ms);
    if (second == m_second && !force)
        return false;
    m_second = second;
    return true;
}

bool ShownSecond::Reset()
{
    if (m_second == 0)
        return false;
    m_second = 0;
    return true;
}

} // namespace app
