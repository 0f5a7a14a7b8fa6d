// The status view as data: every text, dot and bar of one composition, worked out from a fix
// without the platform, so that the numbers are tested natively and the GDI layer
// (status_renderer) only executes them.
#pragma once

#include <cstdint>

#include "base/system_time.h"
#include "base/variant.h"
#include "nmea/gps_fix.h"

struct ViewRect {
    int left, top, right, bottom;
};

struct ViewPoint {
    int x, y;
};

struct TextExtent {
    int cx, cy;
};

// Measures one line of text in the font the view is drawn with. The GDI layer asks its
// device context; native tests use fixed metrics.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual TextExtent measure(const char* text, int length) = 0;
};

// Every text of the view fits a buffer of this many characters, terminator included.
inline constexpr int kViewTextCapacity = 100;

struct ViewText {
    ViewRect rect;
    int length;  // characters before the first NUL
    char text[kViewTextCapacity];
};

enum StatusField {
    kDateField,
    kTimeField,
    kLatitudeField,
    kLongitudeField,
    kDopField,
    kFixModeField,
    kDirectionField,
    kSpeedField,
    kAltitudeField,
    kPdopField,
    kStatusFieldCount
};

// One satellite entry with a PRN: its dot in the sky plot and its slot in the bar band.
struct SatelliteMark {
    int slot;   // the entry's index, which is also its slot in the band
    bool used;  // its PRN is among the fix's used PRNs
    ViewPoint centre;
    ViewRect dot;           // bounding box of the dot
    ViewPoint numberOrigin; // top-left of the number inside the dot
    int numberLength;       // the dot shows at most the first two characters of the label
    ViewText label;         // the PRN under the slot
    bool hasBar;            // false when the satellite has no signal (snr 0)
    ViewRect bar;
    ViewText snr;           // the signal figure, centred over the foot of the bar
};

struct StatusLayout {
    ViewText fields[kStatusFieldCount];
    int markCount;
    SatelliteMark marks[kSatelliteSlots];
};

// Where a satellite's dot is centred in the sky plot.
ViewPoint skyPlotPosition(std::int32_t elevation, std::int32_t azimuth);

// Height in pixels of the signal bar for a nonzero snr.
int signalBarHeight(std::int32_t snr);

// Real number to int, toward zero. Values outside int (a receiver may send any digits)
// saturate and NaN reads as 0, where a plain conversion would be undefined.
int truncateToInt(double value);

// The mode text for the GSA mode character; empty for anything but '1', '2' and '3'.
const char* fixModeText(char fixMode);

// The rectangle each text field is drawn in.
ViewRect statusFieldRect(StatusField field);

// Lays out the whole view for `fix`, with the date and time already in local time. Reads no
// more than the fix's 12 satellite entries, whatever its count says.
void layoutStatusView(const GpsFix& fix, const SYSTEMTIME& localTime, TextMeasure& measure,
                      StatusLayout* layout);
