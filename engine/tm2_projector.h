// Latitude and longitude to TM2 grid coordinates (Transverse Mercator on GRS80, central
// meridian 121°E, scale 0.9999, false easting 250 000 m), then the fixed local grid shift.
#pragma once

struct GpsFix;

class Tm2Projector {
public:
    Tm2Projector();
    virtual ~Tm2Projector() = default;

    void project();  // easting and northing from the six inputs
    void toGrid();   // project, then shift by -841.4727 m east and +206.138 m north

    double lonDeg = 0, lonMin = 0, lonSec = 0;
    double latDeg = 0, latMin = 0, latSec = 0;
    double easting = 0, northing = 0;

    double arcSec, arcSec2, arcSec3, arcSec4, arcSec5;
    double e2, ep2;
    double arcA0, arcA2, arcA4, arcA6, arcA8;
};

// A projector whose inputs are the fix's position: its degrees, minutes and seconds of
// longitude and latitude, unchanged. The hemispheres and the status are not consulted, so a
// fix south of the equator or west of Greenwich projects as if it were north and east.
Tm2Projector projectorFor(const GpsFix& fix);
