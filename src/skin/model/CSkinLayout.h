#pragma once

#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

namespace skin
{

// Which edges of its frame (the enclosing group, or the window) an element
// keeps its distance to when the window changes size. Kept to the left and
// the right it stretches with the frame's width; kept to the right only it
// moves with the right edge; otherwise it stays where it is. Likewise top
// and bottom.
struct Anchors {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;

    bool operator==(const Anchors &) const = default;
};

// How the elements of a skin follow their window: every element placed by
// the skin, in load order, with the rectangle the skin gave it at the
// window's own size, its anchors and its frame. A group is a frame: the
// elements inside it follow it. LayOut places everything for another
// window size.
class CSkinLayout
{
public:
    // Moves an element to its rectangle at the new size.
    using Apply = std::function<void(const QRect &)>;
    static constexpr int kWindowFrame = -1;

    // The window's size the skin's rectangles are given for.
    void SetDesignSize(const QSize &size) { m_designSize = size; }
    QSize DesignSize() const { return m_designSize; }

    // Adds an element inside `frame` (kWindowFrame or an index this call
    // returned) and returns its index, which may be used as a frame.
    int Add(int frame, const QRect &design, const Anchors &anchors, Apply apply);
    void Clear();
    bool IsEmpty() const { return m_entries.empty(); }

    // Places every element for a window of `size` (no smaller than the
    // design size in either direction, which it is held to), calling each
    // element's Apply whose rectangle changed since it was last placed.
    void LayOut(const QSize &size);

    // `design` inside a frame that was `frameDesign` and is `frameNow`.
    static QRect Follow(const QRect &design, const Anchors &anchors, const QRect &frameDesign,
                        const QRect &frameNow);

private:
    struct Entry {
        int frame;
        QRect design;
        Anchors anchors;
        Apply apply;
        QRect now;
    };

    QRect DesignOf(int frame) const;
    QRect NowOf(int frame) const;

    QSize m_designSize;
    QSize m_size;
    std::vector<Entry> m_entries;
};

} // namespace skin
