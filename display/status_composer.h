// When and how much of the status view to compose. The view is composed into a back buffer
// whenever an update brings a change to what it shows (the open state, the record, the shown
// local time), and then only where it changed (status_changes): a receiver changes a few texts
// and bars from one second to the next. These are the rules for that, without the platform:
// the renderer takes the record's copy, hands in the computer's clock and the view's font, and
// executes what the plan says.
#pragma once

#include "base/system_time.h"
#include "display/status_changes.h"
#include "display/status_layout.h"
#include "display/text_runs.h"
#include "nmea/gps_fix.h"

// The computer's clock and zone as the view shows times; the platform's own, handed in, so
// the rules read no clock of their own.
class LocalClock {
public:
    virtual ~LocalClock() = default;
    // The computer's local time now.
    virtual SYSTEMTIME now() const = 0;
    // `utc` in local time by the system's current offset from UTC; false when `utc` is not a
    // valid date.
    virtual bool toLocal(const SYSTEMTIME& utc, SYSTEMTIME* local) const = 0;
};

// The time the view shows for a fix time: `utc` in local time, or the computer's clock when
// `utc` is not a valid date (the all-zero record before the first RMC, for one).
SYSTEMTIME shownLocalTime(const SYSTEMTIME& utc, const LocalClock& clock);

enum class Composition {
    kNothing,  // the back buffer shows the view already
    kWhole,    // compose all of it
    kInPart,   // compose only the area the plan gives
};

// What the back buffer shows, and what the next composition must draw to bring it up to date.
class StatusComposer {
public:
    // The back buffer's pixels are new or gone (an attach, a detach): the next composition is
    // a whole one.
    void forget() { composed = false; }

    // Plans the composition of the view of `record` (the caller's copy; null for the bare
    // background) and takes that view as the one shown from now on. kNothing when the back
    // buffer shows it already: the same record at the same shown second, or a change that
    // alters nothing drawn. kWhole for the first composition after forget, for one that opens,
    // closes or binds the view (a record after none or none after a record), and where the
    // changed part cannot be bounded (font measures that are not usable); kInPart otherwise,
    // with `area` (when not null) the rectangles that changed. A whole plan gives no area:
    // the caller knows its buffer's size.
    Composition plan(const GpsFix* record, const LocalClock& clock, TextMeasure& measure,
                     const ViewFontMetrics& metrics, ChangedArea* area);

    // The view the last plan took as shown, while it shows a record.
    const StatusLayout& layout() const { return next; }
    bool showsRecord() const { return composed && composedWithFix; }

private:
    bool showsAlready(const GpsFix* record, const SYSTEMTIME& local) const;

    // What the back buffer shows: the copy of the record it was composed from, the local time
    // it shows and its layout, or the bare background.
    bool composed = false;
    bool composedWithFix = false;
    GpsFix composedFix{};
    SYSTEMTIME composedTime{};
    StatusLayout shown{};
    // The view planned, kept here rather than on the stack; overwritten by every plan.
    StatusLayout next{};
};
