#include "display/text_runs.h"

namespace {

bool isEmpty(const ViewRect& r) { return r.left >= r.right || r.top >= r.bottom; }

bool intersect(const ViewRect& a, const ViewRect& b) {
    return !isEmpty(a) && !isEmpty(b) && a.left < b.right && b.left < a.right &&
           a.top < b.bottom && b.top < a.bottom;
}

ViewRect intersection(const ViewRect& a, const ViewRect& b) {
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

void extend(ViewRect& box, const ViewRect& r) {
    if (isEmpty(r)) return;
    if (isEmpty(box)) {
        box = r;
        return;
    }
    if (r.left < box.left) box.left = r.left;
    if (r.top < box.top) box.top = r.top;
    if (r.right > box.right) box.right = r.right;
    if (r.bottom > box.bottom) box.bottom = r.bottom;
}

const GlyphMetrics* glyphOf(const ViewFontMetrics& metrics, char c) {
    int code = static_cast<unsigned char>(c);
    if (code < kFirstRunChar || code > kLastRunChar || c == '&') return nullptr;
    return &metrics.glyphs[code - kFirstRunChar];
}

// A text as it would be drawn on its own: where its first character starts, the box its
// ink can cover and, for a clipped text, its rectangle.
struct PlacedText {
    const char* text;
    int length;
    ViewPoint origin;
    int width;     // sum of the advances
    ViewRect ink;  // empty for a text without ink
    ViewRect clip;
};

bool place(const ViewFontMetrics& metrics, const char* text, int length, ViewPoint origin,
           const ViewRect& clip, PlacedText* placed) {
    *placed = {text, length, origin, 0, {0, 0, 0, 0}, clip};
    if (!inkBox(metrics, text, length, origin, &placed->ink)) return false;
    int pen = origin.x;
    for (int i = 0; i < length; ++i) pen += glyphOf(metrics, text[i])->advance;
    placed->width = pen - origin.x;
    return true;
}

// What one step of the drawing can change: its box, its place in the view's own order and
// its place in the order of the runs. Steps in the same run are drawn by one call.
struct Step {
    ViewRect paint;
    int viewOrder;
    int runOrder;
};

constexpr int kMaxSteps = kStatusFieldCount + 5 * kSatelliteSlots;

struct Steps {
    int count = 0;
    Step steps[kMaxSteps];

    void add(const ViewRect& paint, int viewOrder, int runOrder) {
        if (isEmpty(paint)) return;
        steps[count++] = {paint, viewOrder, runOrder};
    }

    // Two steps drawn in the other order than the view's own must not touch a common pixel.
    // Steps are added in the view's order.
    bool orderKeepsThePicture() const {
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if (steps[i].runOrder > steps[j].runOrder &&
                    intersect(steps[i].paint, steps[j].paint))
                    return false;
        return true;
    }
};

// Collects texts into runs: a text joins the run being built when it shares its row, lies to
// the right of it, and neither its ink nor that of any text in the run reaches the other's
// rectangle. Then the run, clipped to the union of the rectangles, paints exactly what the
// texts paint one by one.
class RunBuilder {
public:
    RunBuilder(TextRun* runs, int* count, int capacity, int firstRunOrder)
        : runs(runs), count(count), capacity(capacity), firstRunOrder(firstRunOrder) {
        *count = 0;
    }

    // The run order of the run `text` went into; -1 when there is no room for it.
    int add(const ViewFontMetrics& metrics, const PlacedText& text) {
        if (*count == 0 || !fits(text)) {
            if (*count == capacity) return -1;
            TextRun& run = runs[(*count)++];
            run.origin = text.origin;
            run.length = 0;
            run.clipCount = 0;
            inkCount = 0;
        } else {
            TextRun& run = runs[*count - 1];
            run.advances[run.length - 1] += text.origin.x - penEnd;
        }
        TextRun& run = runs[*count - 1];
        for (int i = 0; i < text.length; ++i) {
            run.text[run.length] = text.text[i];
            run.advances[run.length] = glyphOf(metrics, text.text[i])->advance;
            ++run.length;
        }
        run.clips[run.clipCount++] = text.clip;
        inks[inkCount++] = text.ink;
        penEnd = text.origin.x + text.width;
        return firstRunOrder + *count - 1;
    }

private:
    bool fits(const PlacedText& text) const {
        const TextRun& run = runs[*count - 1];
        if (text.origin.y != run.origin.y || text.origin.x < penEnd) return false;
        if (run.length + text.length > kRunCapacity || run.clipCount == kSatelliteSlots)
            return false;
        for (int i = 0; i < run.clipCount; ++i) {
            const ViewRect& clip = run.clips[i];
            // One band of rectangles, left to right and apart: the region is the union.
            if (clip.top != text.clip.top || clip.bottom != text.clip.bottom ||
                text.clip.left < clip.right)
                return false;
            if (intersect(text.ink, clip) || intersect(inks[i], text.clip)) return false;
        }
        return true;
    }

    TextRun* runs;
    int* count;
    int capacity;
    int firstRunOrder;
    int penEnd = 0;
    int inkCount = 0;
    ViewRect inks[kSatelliteSlots];
};

ViewRect inclusiveBox(const ViewRect& r) { return {r.left, r.top, r.right + 1, r.bottom + 1}; }

// Places of the steps in the two orders. In the view's own order each satellite draws its
// dot, number, label, bar and signal figure before the next one starts.
enum {
    kDotStep,
    kNumberStep,
    kLabelStep,
    kBarStep,
    kSnrStep,
    kStepsPerMark
};
constexpr int kMarkViewOrder = 100;
constexpr int kDotRunOrder = 1000;   // dot and number: 2 per satellite
constexpr int kBarRunOrder = 2000;
constexpr int kLabelRunOrder = 3000;
constexpr int kUsedSnrRunOrder = 4000;
constexpr int kUnusedSnrRunOrder = 5000;

}  // namespace

bool measureFromMetrics(const ViewFontMetrics& metrics, const char* text, int length,
                        TextExtent* extent) {
    int width = 0;
    for (int i = 0; i < length; ++i) {
        int code = static_cast<unsigned char>(text[i]);
        if (code < kFirstRunChar || code > kLastRunChar) return false;
        width += metrics.glyphs[code - kFirstRunChar].advance;
    }
    *extent = {width, metrics.height};
    return true;
}

bool inkBox(const ViewFontMetrics& metrics, const char* text, int length, ViewPoint origin,
            ViewRect* ink) {
    *ink = {0, 0, 0, 0};
    int pen = origin.x;
    for (int i = 0; i < length; ++i) {
        const GlyphMetrics* g = glyphOf(metrics, text[i]);
        if (!g) return false;
        if (!isEmpty(g->ink))
            extend(*ink, {pen + g->ink.left - 1, origin.y + g->ink.top - 1,
                          pen + g->ink.right + 1, origin.y + g->ink.bottom + 1});
        pen += g->advance;
    }
    return true;
}

bool centredTextLeft(const ViewRect& rect, int width, int* left) {
    int twice = rect.left + rect.right - width;
    int room = rect.right - rect.left - width;
    if (twice % 2 != 0 && (room < 0 || twice < 0)) return false;
    *left = twice / 2;
    return true;
}

bool planTextRuns(const StatusLayout& layout, const ViewFontMetrics& metrics, TextRunPlan* plan) {
    if (!metrics.usable) return false;
    Steps steps;
    PlacedText placed;

    RunBuilder fields(plan->fieldRuns, &plan->fieldRunCount, kStatusFieldCount, 0);
    for (int f = 0; f < kStatusFieldCount; ++f) {
        const ViewText& t = layout.fields[f];
        if (t.length == 0) continue;  // draws nothing either way
        if (!place(metrics, t.text, t.length, {t.rect.left, t.rect.top}, t.rect, &placed))
            return false;
        int runOrder = fields.add(metrics, placed);
        if (runOrder < 0) return false;
        steps.add(intersection(placed.ink, placed.clip), f, runOrder);
    }

    RunBuilder labels(plan->labelRuns, &plan->labelRunCount, kSatelliteSlots, kLabelRunOrder);
    RunBuilder usedSnrs(plan->usedSnrRuns, &plan->usedSnrRunCount, kSatelliteSlots,
                        kUsedSnrRunOrder);
    RunBuilder unusedSnrs(plan->unusedSnrRuns, &plan->unusedSnrRunCount, kSatelliteSlots,
                          kUnusedSnrRunOrder);
    for (int m = 0; m < layout.markCount; ++m) {
        const SatelliteMark& mark = layout.marks[m];
        const int viewOrder = kMarkViewOrder + kStepsPerMark * m;

        steps.add(inclusiveBox(mark.dot), viewOrder + kDotStep, kDotRunOrder + 2 * m);

        // The number is not clipped: all its ink counts.
        if (!place(metrics, mark.label.text, mark.numberLength, mark.numberOrigin,
                   {0, 0, 0, 0}, &placed))
            return false;
        for (int i = 0; i < mark.numberLength; ++i)
            plan->numbers[m].values[i] = glyphOf(metrics, mark.label.text[i])->advance;
        steps.add(placed.ink, viewOrder + kNumberStep, kDotRunOrder + 2 * m + 1);

        const ViewText& label = mark.label;
        if (label.length > 0) {
            if (!place(metrics, label.text, label.length, {label.rect.left, label.rect.top},
                       label.rect, &placed))
                return false;
            int runOrder = labels.add(metrics, placed);
            if (runOrder < 0) return false;
            steps.add(intersection(placed.ink, placed.clip), viewOrder + kLabelStep, runOrder);
        }

        if (!mark.hasBar) continue;
        // The outline runs through the rectangle's right and bottom edges too.
        steps.add(inclusiveBox(mark.bar), viewOrder + kBarStep, kBarRunOrder + m);

        const ViewText& snr = mark.snr;
        if (snr.length == 0) continue;
        TextExtent extent;
        int left;
        if (!measureFromMetrics(metrics, snr.text, snr.length, &extent) ||
            !centredTextLeft(snr.rect, extent.cx, &left) ||
            !place(metrics, snr.text, snr.length, {left, snr.rect.top}, snr.rect, &placed))
            return false;
        int runOrder = (mark.used ? usedSnrs : unusedSnrs).add(metrics, placed);
        if (runOrder < 0) return false;
        steps.add(intersection(placed.ink, placed.clip), viewOrder + kSnrStep, runOrder);
    }
    return steps.orderKeepsThePicture();
}
