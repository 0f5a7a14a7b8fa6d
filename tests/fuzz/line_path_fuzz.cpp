// libFuzzer target: the whole road a received line takes. The bytes are cut into lines as the
// serial reader cuts them, each line is decoded into the fix, an announced fix goes through
// the engine's arithmetic (grid position, report, track log), and the status view is laid out
// and planned for drawing from the fix after every decoded line, as a repaint may come at any
// time. Built once per variant; any out-of-bounds access or undefined behaviour is reported by
// the sanitizers it runs under, and the checks below trap on a result no view may show.
#include <cstddef>
#include <cstdint>
#include <new>

#include "display/status_layout.h"
#include "display/text_runs.h"
#include "engine/position_report.h"
#include "engine/tm2_projector.h"
#include "nmea/nmea_decoder.h"
#include "serial/announce_rule.h"
#include "serial/line_assembler.h"

namespace {

void check(bool holds) {
    if (!holds) __builtin_trap();
}

// Every character 7 pixels wide in a 13-pixel cell, about the desktop's 10-point font.
class FixedMeasure : public TextMeasure {
public:
    TextExtent measure(const char*, int length) override { return {7 * length, 13}; }
};

ViewFontMetrics fixedMetrics() {
    ViewFontMetrics metrics;
    metrics.usable = true;
    metrics.height = 13;
    for (GlyphMetrics& g : metrics.glyphs) g = {7, {0, 1, 7, 12}};
    return metrics;
}

void checkText(const ViewText& text) {
    check(text.length >= 0 && text.length < kViewTextCapacity);
    check(text.text[text.length] == '\0');
}

void checkView(const StatusLayout& layout) {
    for (const ViewText& field : layout.fields) checkText(field);
    check(layout.markCount >= 0 && layout.markCount <= kSatelliteSlots);
    for (int i = 0; i < layout.markCount; ++i) {
        const SatelliteMark& mark = layout.marks[i];
        check(mark.slot >= 0 && mark.slot < kSatelliteSlots);
        checkText(mark.label);
        check(mark.numberLength >= 0 && mark.numberLength <= 2);
        if (!mark.hasBar) continue;
        checkText(mark.snr);
        // A bar stands on row 185 and stays inside the band, whatever the figure said.
        check(mark.bar.bottom == 185 && mark.bar.top <= 185 && mark.bar.top >= 185 - 34);
    }
}

struct Road {
    NmeaDecoder decoder;
    GpsFix fix{};
    PositionReport report{};
    TrackPoint track[kTrackCapacity];
    std::int32_t trackCount = 0;
    FixedMeasure measure;
    ViewFontMetrics metrics = fixedMetrics();
    StatusLayout layout{};
    TextRunPlan runs{};

    // A new port's decoder and fix, a new engine's report; the layout and the plan are
    // written anew by every use.
    void restart(std::int32_t pointsLogged) {
        decoder.~NmeaDecoder();
        new (&decoder) NmeaDecoder;
        fix = {};
        report = {};
        trackCount = pointsLogged;
    }

    // What the engine does with an announced fix.
    void announce() {
        double easting = 0, northing = 0;
        if (needsGridPosition(fix)) {
            Tm2Projector projector = projectorFor(fix);
            projector.toGrid();
            easting = projector.easting;
            northing = projector.northing;
        }
        if (updateReport(report, fix, easting, northing) == FixOutcome::Accepted)
            appendTrackPoint(report, track, trackCount);
        check(trackCount >= 0 && trackCount <= kTrackCapacity);
    }

    // The view is drawn after each announcement (the engine's notice makes it repaint) and
    // at the end of the input (a paint can come at any time).
    void take(const char* text, int length) {
        if (decoder.decode(text, length, &fix) == 0) return;
        if (!takeAnnouncement(decoder, true)) return;
        announce();
        view();
    }

    void view() {
        layoutStatusView(fix, fix.utc, measure, &layout);
        checkView(layout);
        planTextRuns(layout, metrics, &runs);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One road for the whole run (the track log is large), started afresh for every input so
    // that each finding replays on its own. An odd first byte starts with the track log two
    // points short of full, so its end is reached too.
    static Road* road = new Road;
    road->restart(size > 0 && (data[0] & 1) ? kTrackCapacity - 2 : 0);

    LineAssembler line;
    std::size_t next = 0;
    runLineLoop(
        line,
        [&](char& byte) {
            if (next >= size) return false;
            byte = static_cast<char>(data[next++]);
            return true;
        },
        [&] { return next >= size; },
        [&](const char* text, int length) { road->take(text, length); });
    road->view();
    return 0;
}
