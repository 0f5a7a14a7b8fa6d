#include "display/status_composer.h"

#include <cstring>

namespace {

// The view shows the date and the time to the second.
bool sameShownTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay &&
           a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

}  // namespace

SYSTEMTIME shownLocalTime(const SYSTEMTIME& utc, const LocalClock& clock) {
    SYSTEMTIME local;
    if (clock.toLocal(utc, &local)) return local;
    return clock.now();
}

// Byte for byte: a record that compares equal shows the same view. (Padding can only make
// two equal records look different, which costs one composition more, never a stale view.)
bool StatusComposer::showsAlready(const GpsFix* record, const SYSTEMTIME& local) const {
    const bool withFix = record != nullptr;
    if (!composed || withFix != composedWithFix) return false;
    if (!withFix) return true;
    return sameShownTime(local, composedTime) &&
           std::memcmp(record, &composedFix, sizeof composedFix) == 0;
}

Composition StatusComposer::plan(const GpsFix* record, const LocalClock& clock,
                                 TextMeasure& measure, const ViewFontMetrics& metrics,
                                 ChangedArea* area) {
    if (area) area->count = 0;
    const SYSTEMTIME local = record ? shownLocalTime(record->utc, clock) : SYSTEMTIME{};
    if (showsAlready(record, local)) return Composition::kNothing;

    if (record) layoutStatusView(*record, local, measure, &next);
    // Only a view of a record that follows one of a record is redrawn in part; the part is
    // found from boxes measured with the view's font, which the font's own measures must
    // cover (as they must for the runs).
    ChangedArea changed;
    const bool inPart = composed && record && composedWithFix && metrics.usable &&
                        findChangedArea(shown, next, metrics, &changed);

    if (record) {
        std::memcpy(&shown, &next, sizeof next);
        std::memcpy(&composedFix, record, sizeof composedFix);
        composedTime = local;
    }
    composedWithFix = record != nullptr;
    composed = true;

    if (!inPart) return Composition::kWhole;
    if (changed.count == 0) return Composition::kNothing;
    if (area) *area = changed;
    return Composition::kInPart;
}
