/*
 * Places skin elements by recomputing each rectangle from its design rectangle, so repeated
 * resizing accumulates no clamping loss. Add stores entries after their frames. LayOut then walks
 * them once in that order, and Follow reads frame rectangles already updated in the same pass.
 */
#include "skin/model/CSkinLayout.h"

namespace skin
{

int CSkinLayout::Add(int frame, const QRect &design, const Anchors &anchors, Apply apply)
{
    // An element's own index or a later one also falls back to the window, so a frame precedes its
    // contents.
    if (frame < kWindowFrame || frame >= int(m_entries.size()))
        frame = kWindowFrame;
    m_entries.push_back(Entry{frame, design, anchors, std::move(apply), design});
    return int(m_entries.size()) - 1;
}

void CSkinLayout::Clear()
{
    m_entries.clear();
    m_size = QSize();
}

QRect CSkinLayout::DesignOf(int frame) const
{
    return frame == kWindowFrame ? QRect(QPoint(0, 0), m_designSize) : m_entries[size_t(frame)].design;
}

QRect CSkinLayout::NowOf(int frame) const
{
    return frame == kWindowFrame ? QRect(QPoint(0, 0), m_size) : m_entries[size_t(frame)].now;
}

QRect CSkinLayout::Follow(const QRect &design, const Anchors &anchors, const QRect &frameDesign,
                          const QRect &frameNow)
{
    const int grownX = frameNow.width() - frameDesign.width();
    const int grownY = frameNow.height() - frameDesign.height();
    QRect rect = design.translated(frameNow.topLeft() - frameDesign.topLeft());
    // With a frame grown from 300 to 350, x 10 and width 100 become width 150 here, or x 60 when
    // only right is kept.
    if (anchors.right && anchors.left)
        rect.setWidth(std::max(0, rect.width() + grownX));
    else if (anchors.right)
        rect.translate(grownX, 0);
    if (anchors.bottom && anchors.top)
        rect.setHeight(std::max(0, rect.height() + grownY));
    else if (anchors.bottom)
        rect.translate(0, grownY);
    return rect;
}

void CSkinLayout::LayOut(const QSize &size)
{
    m_size = size.expandedTo(m_designSize);
    for (Entry &entry : m_entries) {
        const QRect rect = Follow(entry.design, entry.anchors, DesignOf(entry.frame), NowOf(entry.frame));
        if (rect == entry.now)
            continue;
        // Stored before the callback, because later entries framed by this one read it through
        // NowOf.
        entry.now = rect;
        if (entry.apply)
            entry.apply(rect);
    }
}

} // namespace skin
