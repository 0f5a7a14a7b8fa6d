#include <gtest/gtest.h>

#include <cmath>

#include "engine/tm2_projector.h"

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
    p.project();
    EXPECT_NEAR(p.northing, 2765777.563, 0.0005);
    EXPECT_EQ(p.easting, 250000);
}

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
            ASSERT_TRUE(std::isfinite(p.easting) && std::isfinite(p.northing)) << lat << " " << lon;
            worst = std::fmax(worst, std::fmax(std::fabs(p.easting), std::fabs(p.northing)));
        }
    }
    EXPECT_LT(worst, 4e7);
    EXPECT_NEAR(grid({0, 0, 0}, {0, 0, 0}).easting, -34670769, 1);
}

}  // namespace
