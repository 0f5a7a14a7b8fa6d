/*
 * Checks the map projection that turns a latitude and longitude in degrees, minutes and seconds
 * into an easting and northing in metres. Most tests use grid(), which fills the six inputs of a
 * new projector and calls toGrid(); one calls project() alone to see the result before the fixed
 * shift, and another starts from a GpsFix through projectorFor(), which copies the inputs but
 * projects nothing. The results mean something only after one of those calls and are zero before
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tm2_projector.h"
#include "nmea/gps_fix.h"

namespace {

struct Dms {
    double deg, min, sec;
};

Tm2Projector grid(Dms lat, Dms lon) {
    Tm2Projector p;
    p.latDeg = lat.deg;
    p.latMin = lat.min;
    p.latSec = lat.sec;
    p.lonDeg = lon.deg;
    p.lonMin = lon.min;
    p.lonSec = lon.sec;
    p.toGrid();
    return p;
}

// The first two rows lie on 121°E and share an easting. At the equator the northing is the shift
// alone, 206.138. West of the grid the easting is negative and is not clamped.
TEST(Tm2Projector, KnownPositionsToATenthOfAMillimetre) {
    const struct {
        Dms lat, lon;
        double easting, northing;
    } cases[] = {
        {{0, 0, 0}, {121, 0, 0}, 249158.5273, 206.138},
        {{25, 0, 0}, {121, 0, 0}, 249158.5273, 2765983.7010},
        {{25, 2, 0}, {121, 30, 0}, 299615.3139, 2769768.9305},
        {{22, 0, 0}, {120, 0, 0}, 145902.9071, 2434100.8074},
        {{25, 0, 0}, {118, 0, 0}, -53751.0424, 2769337.1784},
    };
    for (const auto& c : cases) {
        Tm2Projector p = grid(c.lat, c.lon);
        EXPECT_NEAR(p.easting, c.easting, 0.0001) << c.lat.deg << " " << c.lon.deg;
        EXPECT_NEAR(p.northing, c.northing, 0.0001) << c.lat.deg << " " << c.lon.deg;
    }
}

TEST(Tm2Projector, CentralMeridianAndTheUnshiftedNorthing) {
    for (double lat = 0; lat <= 90; lat += 7.5)
        EXPECT_EQ(grid({lat, 0, 0}, {121, 0, 0}).easting, 250000 - 841.4727) << lat;
    Tm2Projector p;
    p.latDeg = 25;
    p.lonDeg = 121;
    // Leaves out the shift that toGrid() includes: 2765777.563 plus 206.138 is the 2765983.701 in
    // the table above, and the easting is 250000 without the 841.4727 taken off.
    p.project();
    EXPECT_NEAR(p.northing, 2765777.563, 0.0005);
    EXPECT_EQ(p.easting, 250000);
}

// The fix's six position fields are the projector's inputs as they stand; the raw values, the
// hemispheres and the status play no part.
TEST(Tm2Projector, TakesItsInputsFromTheFixsPositionFields) {
    const struct {
        char status, latHemisphere, lonHemisphere;
        Dms lat, lon;
    } cases[] = {
        {'A', 'N', 'E', {25, 2, 30.5}, {121, 31, 15.25}},
        {'V', 'S', 'W', {25, 2, 30.5}, {121, 31, 15.25}},
        {0, 0, 0, {0, 0, 0}, {0, 0, 0}},
        {'A', 'N', 'E', {89, 59, 59.9999}, {179, 59, 59.9999}},
    };
    for (const auto& c : cases) {
        GpsFix fix{};
        fix.status = c.status;
        fix.latHemisphere = c.latHemisphere;
        fix.lonHemisphere = c.lonHemisphere;
        // Far from the degrees, minutes and seconds below, so a projector that read the raw values
        // would fail the comparison.
        fix.latitudeRaw = 9999.9999;
        fix.longitudeRaw = 99999.9999;
        fix.latDeg = c.lat.deg;
        fix.latMin = c.lat.min;
        fix.latSec = c.lat.sec;
        fix.lonDeg = c.lon.deg;
        fix.lonMin = c.lon.min;
        fix.lonSec = c.lon.sec;
        const Tm2Projector p = projectorFor(fix);
        EXPECT_EQ(p.latDeg, c.lat.deg) << c.status;
        EXPECT_EQ(p.latMin, c.lat.min) << c.status;
        EXPECT_EQ(p.latSec, c.lat.sec) << c.status;
        EXPECT_EQ(p.lonDeg, c.lon.deg) << c.status;
        EXPECT_EQ(p.lonMin, c.lon.min) << c.status;
        EXPECT_EQ(p.lonSec, c.lon.sec) << c.status;
        // Nothing projected yet, and the fixed constants in place.
        EXPECT_EQ(p.easting, 0) << c.status;
        EXPECT_EQ(p.northing, 0) << c.status;
        EXPECT_EQ(p.arcSec, 4.84813681e-06) << c.status;
    }
    // Projected, a fix gives the grid of its position.
    GpsFix fix{};
    // The third position of the table above. The status is still 0, which does not stop the
    // projection.
    fix.latDeg = 25;
    fix.latMin = 2;
    fix.lonDeg = 121;
    fix.lonMin = 30;
    Tm2Projector p = projectorFor(fix);
    p.toGrid();
    EXPECT_NEAR(p.easting, 299615.3139, 0.0001);
    EXPECT_NEAR(p.northing, 2769768.9305, 0.0001);
}

// Exact equality holds only while each power is the one before times the same literal; another
// order of multiplication may differ in the last bit. e2 and ep2 get a tolerance because they are
// worked out here from the two axes.
TEST(Tm2Projector, ConstantsAreThePublishedValues) {
    Tm2Projector p;
    EXPECT_EQ(p.arcSec, 4.84813681e-06);
    EXPECT_EQ(p.arcSec2, p.arcSec * 4.84813681e-06);
    EXPECT_EQ(p.arcSec3, p.arcSec2 * 4.84813681e-06);
    EXPECT_EQ(p.arcSec4, p.arcSec3 * 4.84813681e-06);
    EXPECT_EQ(p.arcSec5, p.arcSec4 * 4.84813681e-06);
    const double a = 6378137, b = 6356752.3141;
    EXPECT_NEAR(p.e2, 1 - (b / a) * (b / a), 1e-15);
    EXPECT_NEAR(p.ep2, (a / b) * (a / b) - 1, 1e-15);
}

TEST(Tm2Projector, StaysFiniteAndBoundedEverywhere) {
    double worst = 0;
    for (int lat = 0; lat <= 90; ++lat) {
        for (int lon = 0; lon <= 180; ++lon) {
            Tm2Projector p = grid({double(lat), 0, 0}, {double(lon), 0, 0});
            // Has to come before the maximum: fmax ignores a NaN when its other argument is a
            // number, so a bad result would go unseen.
            ASSERT_TRUE(std::isfinite(p.easting) && std::isfinite(p.northing)) << lat << " " << lon;
            worst = std::fmax(worst, std::fmax(std::fabs(p.easting), std::fabs(p.northing)));
        }
    }
    // Leaves ample room in an int32, whose limit is about 2.1e9, for the whole metres. The maximum
    // drops the sign, so the next line pins one far western easting as negative.
    EXPECT_LT(worst, 4e7);
    EXPECT_NEAR(grid({0, 0, 0}, {0, 0, 0}).easting, -34670769, 1);
}

}  // namespace
