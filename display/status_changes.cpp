/*
 * Compares the status layout being shown with the next one and collects the rectangles where the
 * two differ. findChangedArea matches text fields by index and satellites by slot, and hands
 * ChangedArea the old and the new box of each drawn part that changed. ChangedArea merges them as
 * they come, so that its rectangles stay few and do not overlap.
 */
#include "display/status_changes.h"

#include <cstring>

namespace {

bool isEmpty(const ViewRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Right and bottom are exclusive, so rectangles that only share an edge do not overlap: 0 to 10
// and 10 to 20 stay apart.
bool overlap(const ViewRect& a, const ViewRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ViewRect around(const ViewRect& a, const ViewRect& b) {
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

long long areaOf(const ViewRect& r) {
    return static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
}

// Counts the right and bottom edges as part of the shape: one from 10 to 14 gets a box from 10 to
// 15.
ViewRect inclusiveBox(const ViewRect& r) { return {r.left, r.top, r.right + 1, r.bottom + 1}; }

bool sameRect(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool samePoint(const ViewPoint& a, const ViewPoint& b) { return a.x == b.x && a.y == b.y; }

// Only the characters before the terminator are drawn; what follows is left from earlier
// formatting.
bool sameText(const ViewText& a, const ViewText& b) {
    return a.length == b.length && sameRect(a.rect, b.rect) &&
           std::memcmp(a.text, b.text, static_cast<std::size_t>(a.length)) == 0;
}

// Compares only the first numberLength characters of the label, the part drawn with the dot; the
// whole label is compared separately by sameText.
bool sameDot(const SatelliteMark& a, const SatelliteMark& b) {
    return a.used == b.used && sameRect(a.dot, b.dot) &&
           samePoint(a.numberOrigin, b.numberOrigin) && a.numberLength == b.numberLength &&
           std::memcmp(a.label.text, b.label.text, static_cast<std::size_t>(a.numberLength)) == 0;
}

bool sameBar(const SatelliteMark& a, const SatelliteMark& b) {
    if (a.hasBar != b.hasBar) return false;
    return !a.hasBar || (a.used == b.used && sameRect(a.bar, b.bar));
}

// The figure is drawn only over a bar, white over a used satellite's and black otherwise.
bool drawsSnr(const SatelliteMark& m) { return m.hasBar && m.snr.length > 0; }

bool sameSnr(const SatelliteMark& a, const SatelliteMark& b) {
    if (drawsSnr(a) != drawsSnr(b)) return false;
    return !drawsSnr(a) || (a.used == b.used && sameText(a.snr, b.snr));
}

// The marks of a layout by their slot; null where a slot has none.
struct MarksBySlot {
    const SatelliteMark* at[kSatelliteSlots] = {};
    // Keeps pointers into the layout, which must outlive this object. A mark with a slot out of
    // range is left out, and of two marks in one slot the later wins.
    explicit MarksBySlot(const StatusLayout& layout) {
        for (int m = 0; m < layout.markCount && m < kSatelliteSlots; ++m) {
            const SatelliteMark& mark = layout.marks[m];
            if (mark.slot >= 0 && mark.slot < kSatelliteSlots) at[mark.slot] = &mark;
        }
    }
};

bool allDotsBounded(const StatusLayout& layout, const ViewFontMetrics& metrics) {
    ViewRect box;
    for (int m = 0; m < layout.markCount; ++m)
        if (!dotBox(layout.marks[m], metrics, &box)) return false;
    return true;
}

}  // namespace

// Joining two rectangles can make the result overlap a third, so the search starts again after
// each merge. Every merge takes one rectangle out of the list, so the loop ends.
void ChangedArea::add(const ViewRect& box) {
    if (isEmpty(box)) return;
    ViewRect joined = box;
    for (;;) {
        int partner = -1;
        for (int i = 0; i < count && partner < 0; ++i)
            if (overlap(rects[i], joined)) partner = i;
        // With the list full and no overlap, the rectangle that grows least takes the new box in.
        // With 10 by 10 squares at x 0 and 100 and a new one at x 12, the first grows by 220 - 100
        // = 120, the second by 980 - 100 = 880, so the first is chosen.
        if (partner < 0 && count == kChangedRectCapacity) {
            long long cheapest = 0;
            for (int i = 0; i < count; ++i) {
                long long growth = areaOf(around(rects[i], joined)) - areaOf(rects[i]);
                if (partner < 0 || growth < cheapest) {
                    partner = i;
                    cheapest = growth;
                }
            }
        }
        if (partner < 0) break;
        joined = around(joined, rects[partner]);
        // The last rectangle fills the gap, so order is not kept; the freed place ensures room for
        // the store after the loop.
        rects[partner] = rects[--count];
    }
    rects[count++] = joined;
}

bool ChangedArea::touches(const ViewRect& box) const {
    if (isEmpty(box)) return false;
    for (int i = 0; i < count; ++i)
        if (overlap(rects[i], box)) return true;
    return false;
}

// When the number's ink cannot be bounded the result is false, and the box then covers the dot
// alone.
bool dotBox(const SatelliteMark& mark, const ViewFontMetrics& metrics, ViewRect* box) {
    *box = inclusiveBox(mark.dot);
    ViewRect number;
    if (!inkBox(metrics, mark.label.text, mark.numberLength, mark.numberOrigin, &number))
        return false;
    if (!isEmpty(number)) *box = around(*box, number);
    return true;
}

ViewRect barBox(const SatelliteMark& mark) {
    return mark.hasBar ? inclusiveBox(mark.bar) : ViewRect{0, 0, 0, 0};
}

ViewRect labelBox(const SatelliteMark& mark) { return fieldBox(mark.label); }

ViewRect snrBox(const SatelliteMark& mark) {
    return drawsSnr(mark) ? mark.snr.rect : ViewRect{0, 0, 0, 0};
}

ViewRect fieldBox(const ViewText& field) {
    return field.length > 0 ? field.rect : ViewRect{0, 0, 0, 0};
}

bool findChangedArea(const StatusLayout& shown, const StatusLayout& next,
                     const ViewFontMetrics& metrics, ChangedArea* area) {
    // Checked before anything is added, so a false result leaves the area as it was.
    if (!allDotsBounded(shown, metrics) || !allDotsBounded(next, metrics)) return false;

    for (int f = 0; f < kStatusFieldCount; ++f) {
        if (sameText(shown.fields[f], next.fields[f])) continue;
        // The old box covers text that must vanish, the new one text that must appear; add drops
        // the empty box of an empty field.
        area->add(fieldBox(shown.fields[f]));
        area->add(fieldBox(next.fields[f]));
    }

    const MarksBySlot before(shown), after(next);
    for (int slot = 0; slot < kSatelliteSlots; ++slot) {
        const SatelliteMark* a = before.at[slot];
        const SatelliteMark* b = after.at[slot];
        if (!a && !b) continue;
        // A satellite that appears or goes changes every step of its slot.
        const bool bothThere = a && b;
        const auto addOldAndNew = [&](ViewRect (*boxOf)(const SatelliteMark&)) {
            if (a) area->add(boxOf(*a));
            if (b) area->add(boxOf(*b));
        };
        if (!bothThere || !sameDot(*a, *b)) {
            ViewRect box;
            if (a && dotBox(*a, metrics, &box)) area->add(box);
            if (b && dotBox(*b, metrics, &box)) area->add(box);
        }
        if (!bothThere || !sameText(a->label, b->label)) addOldAndNew(labelBox);
        if (!bothThere || !sameBar(*a, *b)) addOldAndNew(barBox);
        if (!bothThere || !sameSnr(*a, *b)) addOldAndNew(snrBox);
    }
    return true;
}
