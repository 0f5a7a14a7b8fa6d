/*
 * Evaluates a truncated power series in the longitude difference: odd powers build the easting,
 * even powers are added to the meridian arc for the northing. The position is copied in first,
 * then project or toGrid overwrites both results from it, so they stay 0 until one of those runs.
 */
#include "engine/tm2_projector.h"

#include <cmath>

#include "nmea/gps_fix.h"

Tm2Projector::Tm2Projector()
    : arcSec(4.84813681e-06),
      arcSec2(2.3504430528476973e-11),
      arcSec3(1.1395269484319695e-16),
      arcSec4(5.524582544680002e-22),
      arcSec5(2.6783931994746587e-27),
      e2(0.006694380035512704),
      ep2(0.006739496788261468),
      arcA0(6367449.145751466),
      arcA2(-16038.50790843719),
      arcA4(16.83174944682878),
      arcA6(-0.02161377767777991),
      arcA8(-3.0784770786103945e-05) {}

void Tm2Projector::project() {
    const double phi = (latDeg * 3600 + latMin * 60 + latSec) * arcSec;
    // Longitude difference from 121°E in units of 10 000 arc-seconds; the powers of arcSec
    // and the scaled factorials below turn its powers back into radians.
    const double m = (lonDeg * 3600 + lonMin * 60 + lonSec - 435600) * 0.0001;

    const double s = std::sin(phi);
    const double c = std::cos(phi);
    // 6377499.1863 is the semi-major axis 6378137 already multiplied by 0.9999, so every term
    // built on kN carries the scale.
    const double kN = 6377499.1863 / std::sqrt(1 - e2 * s * s);
    const double t2 = (s / c) * (s / c);
    const double t4 = t2 * t2;
    const double eta2 = ep2 * c * c;
    const double eta4 = eta2 * eta2;
    // Equals eta2 * t2, the mixed product used in term5 and term6.
    const double q = ep2 * s * s;
    const double c3 = c * c * c;
    const double c5 = c3 * c * c;
    const double m2 = m * m;
    const double m3 = m2 * m;
    const double m4 = m3 * m;
    const double m5 = m4 * m;
    const double m6 = m5 * m;

    const double term1 = kN * c * arcSec * 10000 * m;
    // The factor is 10000 cubed over 3!, matching the cube of m.
    const double term3 = kN * (1 - t2 + eta2) * c3 * arcSec3 * 166666666666.66666 * m3;
    const double term5 = kN * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * q) * c5 * arcSec5 *
                         8.333333333333334e17 * m5;
    easting = term5 + term3 + term1 + 250000;

    const double arc = arcA8 * std::sin(8 * phi) + arcA6 * std::sin(6 * phi) +
                       arcA4 * std::sin(4 * phi) + arcA2 * std::sin(2 * phi) + arcA0 * phi;

    const double term2 = kN * s * c * arcSec2 * 5e7 * m2;
    const double term4 =
        kN * s * c3 * (5 - t2 + 9 * eta2 + 4 * eta4) * arcSec4 * 416666666666666.7 * m4;
    const double term6 = kN * s * c5 * (61 - 58 * t2 + t4 + 270 * eta2 - 330 * q) * arcSec3 *
                         arcSec3 * 1.388888888888889e21 * m6;
    // Only arc still lacks the scale factor; applying it to the other terms would scale them
    // twice.
    northing = 0.9999 * arc + term6 + term4 + term2;
}

void Tm2Projector::toGrid() {
    // Recomputing first keeps repeated calls from adding the shift twice.
    project();
    easting -= 841.4727;
    northing += 206.138;
}

Tm2Projector projectorFor(const GpsFix& fix) {
    Tm2Projector projector;
    projector.lonDeg = fix.lonDeg;
    projector.lonMin = fix.lonMin;
    projector.lonSec = fix.lonSec;
    projector.latDeg = fix.latDeg;
    projector.latMin = fix.latMin;
    projector.latSec = fix.latSec;
    return projector;
}
