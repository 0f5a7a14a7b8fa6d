#include "display/status_layout.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/speed_units.h"
#include "display/status_geometry.h"

using namespace statusview;

namespace {

// The text of a field ends at its first NUL: a hemisphere letter that is still NUL before the
// first RMC cuts the latitude, longitude and direction texts short right there.
void finishText(ViewText& text, const ViewRect& rect) {
    text.rect = rect;
    text.text[kViewTextCapacity - 1] = '\0';
    text.length = static_cast<int>(std::strlen(text.text));
}

// Appends behind the first NUL of `text`, bounded by the buffer.
void appendText(ViewText& text, const char* tail) {
    std::size_t used = std::strlen(text.text);
    std::size_t room = kViewTextCapacity - 1 - used;
    std::size_t n = std::strlen(tail);
    if (n > room) n = room;
    std::memcpy(text.text + used, tail, n);
    text.text[used + n] = '\0';
}

// Pocket PC formats its seconds and DOP figures from single precision. Values beyond float's
// range become infinities, as the conversion in hardware gives them, without the undefined
// conversion in between.
double asFormatted(double value) {
    if constexpr (kPocketPc) {
        if (value > FLT_MAX) return HUGE_VAL;
        if (value < -FLT_MAX) return -HUGE_VAL;
        return static_cast<double>(static_cast<float>(value));
    }
    return value;
}

void formatAngle(ViewText& text, char hemisphere, double degrees, double minutes,
                 double seconds, const ViewRect& rect) {
    std::snprintf(text.text, kViewTextCapacity, "%c %3d'%2d'", hemisphere,
                  truncateToInt(degrees), truncateToInt(minutes));
    char secondsText[kViewTextCapacity];
    std::snprintf(secondsText, sizeof secondsText, "%02.01f\" ", asFormatted(seconds));
    appendText(text, secondsText);
    finishText(text, rect);
}

void formatDop(ViewText& text, double dop, const ViewRect& rect) {
    std::snprintf(text.text, kViewTextCapacity, "%02.01f ", asFormatted(dop));
    finishText(text, rect);
}

bool isUsed(const GpsFix& fix, std::int32_t prn) {
    for (std::uint8_t used : fix.usedPrn)
        if (prn == used) return true;
    return false;
}

void layoutSatellite(const SatelliteInView& satellite, int slot, bool used,
                     TextMeasure& measure, SatelliteMark& mark) {
    mark.slot = slot;
    mark.used = used;

    ViewText& label = mark.label;
    std::snprintf(label.text, kViewTextCapacity, "%2d", static_cast<int>(satellite.prn));
    label.length = static_cast<int>(std::strlen(label.text));
    TextExtent extent = measure.measure(label.text, label.length);
    int slotLeft = slot * kSlotWidth;
    label.rect = {slotLeft, kLabelTop, slotLeft + extent.cx, kLabelTop + extent.cy};

    ViewPoint c = skyPlotPosition(satellite.elevation, satellite.azimuth);
    mark.centre = c;
    // Desktop dots take the shape of their number; Pocket PC draws round ones.
    int halfWidth = kPocketPc ? extent.cy / 2 : extent.cx / 2;
    int halfHeight = extent.cy / 2;
    mark.dot = {c.x - halfWidth - 1, c.y - halfHeight - 1, c.x + halfWidth + 1,
                c.y + halfHeight + 1};
    mark.numberOrigin = {c.x - extent.cx / 2, c.y - extent.cy / 2};
    mark.numberLength = label.length < 2 ? label.length : 2;

    mark.hasBar = satellite.snr != 0;
    if (mark.hasBar) {
        int height = signalBarHeight(satellite.snr);
        mark.bar = {slotLeft + kBarInsetLeft, kBarBaseline - height, slotLeft + kBarInsetRight,
                    kBarBaseline};
        std::snprintf(mark.snr.text, kViewTextCapacity, "%2d", static_cast<int>(satellite.snr));
        finishText(mark.snr, {slotLeft + kBarInsetLeft, kSnrTextTop, slotLeft + kBarInsetRight,
                              kBarBaseline});
    } else {
        mark.bar = {0, 0, 0, 0};
        mark.snr = {};
    }
}

}  // namespace

int truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

ViewPoint skyPlotPosition(std::int32_t elevation, std::int32_t azimuth) {
    double angle = azimuth * kRadiansPerDegree;
    double radius = (90 - static_cast<double>(elevation)) * kPixelsPerDegree;
    return {truncateToInt(kZenithX + radius * std::sin(angle)),
            truncateToInt(kZenithY - radius * std::cos(angle))};
}

int signalBarHeight(std::int32_t snr) {
    // A negative figure is no signal: the zero-height bar rather than one hanging below the
    // baseline into the labels. It is clamped before the multiplication, which any figure
    // below about -71 million would overflow.
    const std::int32_t s = snr < 0 ? 0 : snr;
    if constexpr (kPocketPc) return (s < 43 ? s : 43) * 33 / 43;
    // Strong signals jump from 30 to 34 pixels.
    return (s <= 43 ? s : 50) * 30 / 43;
}

const char* fixModeText(char fixMode) {
    switch (fixMode) {
        case '1':
            return "Acquiring: No Fix";
        case '2':
            return "Acquiring: 2D";
        case '3':
            return "Acquiring: 3D";
        default:
            return "";
    }
}

ViewRect statusFieldRect(StatusField field) {
    switch (field) {
        case kDateField:
            return {165, 13, 240, 30};
        case kTimeField:
            return {165, 37, 240, 50};
        case kLatitudeField:
            // The Pocket PC system font is taller; its row stops short of the rule at 116.
            return kPocketPc ? ViewRect{160, 100, 240, 112} : ViewRect{160, 100, 240, 115};
        case kLongitudeField:
            return {160, 70, 240, 85};
        case kDopField:
            return {185, 117, 240, 130};
        case kFixModeField:
            return {150, 132, 240, 146};
        case kDirectionField:
            return {65, 207, 120, 225};
        case kSpeedField:
            return {175, 207, 240, 225};
        case kAltitudeField:
            return {65, 225, 120, 245};
        case kPdopField:
            return {175, 225, 240, 245};
        case kStatusFieldCount:
            break;
    }
    return {0, 0, 0, 0};
}

void layoutStatusView(const GpsFix& fix, const SYSTEMTIME& localTime, TextMeasure& measure,
                      StatusLayout* layout) {
    ViewText* f = layout->fields;

    std::snprintf(f[kDateField].text, kViewTextCapacity, "%02d/%02d/%02d", localTime.wYear,
                  localTime.wMonth, localTime.wDay);
    finishText(f[kDateField], statusFieldRect(kDateField));
    std::snprintf(f[kTimeField].text, kViewTextCapacity, "%02d:%02d:%02d", localTime.wHour,
                  localTime.wMinute, localTime.wSecond);
    finishText(f[kTimeField], statusFieldRect(kTimeField));

    formatAngle(f[kLatitudeField], fix.latHemisphere, fix.latDeg, fix.latMin, fix.latSec,
                statusFieldRect(kLatitudeField));
    formatAngle(f[kLongitudeField], fix.lonHemisphere, fix.lonDeg, fix.lonMin, fix.lonSec,
                statusFieldRect(kLongitudeField));
    formatDop(f[kDopField], fix.hdop, statusFieldRect(kDopField));

    std::snprintf(f[kFixModeField].text, kViewTextCapacity, "%s", fixModeText(fix.fixMode));
    finishText(f[kFixModeField], statusFieldRect(kFixModeField));

    std::snprintf(f[kDirectionField].text, kViewTextCapacity, "%c%c%2d", fix.latHemisphere,
                  fix.lonHemisphere, static_cast<int>(fix.course));
    finishText(f[kDirectionField], statusFieldRect(kDirectionField));

    std::snprintf(f[kSpeedField].text, kViewTextCapacity, "%d km/hr",
                  truncateToInt(fix.speedKnots * kKmhPerKnot));
    finishText(f[kSpeedField], statusFieldRect(kSpeedField));
    std::snprintf(f[kAltitudeField].text, kViewTextCapacity, "%d m",
                  truncateToInt(fix.altitude));
    finishText(f[kAltitudeField], statusFieldRect(kAltitudeField));
    formatDop(f[kPdopField], fix.pdop, statusFieldRect(kPdopField));

    // An entry without a PRN draws nothing but keeps its slot, so the satellites after it
    // stay under their own bars.
    layout->markCount = 0;
    for (int i = 0; i < fix.satellitesInView && i < kSatelliteSlots; ++i) {
        const SatelliteInView& satellite = fix.satellites[i];
        if (satellite.prn == 0) continue;
        layoutSatellite(satellite, i, isUsed(fix, satellite.prn), measure,
                        layout->marks[layout->markCount++]);
    }
}
