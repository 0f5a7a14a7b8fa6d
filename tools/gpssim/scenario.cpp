/*
 * Works out what a simulated receiver reports at a given second and prints it as NMEA sentences.
 * The constructor lays out the Taipei loop once; stateAt then places the vehicle on that loop or
 * on a globe leg, places the satellites, decides whether there is a fix, and hands a ReceiverState
 * to the formatter. Nothing advances from call to call: the random-looking values are hashes of
 * the seed and fixed tags, so seconds may be asked for in any order and repeat exactly. The one
 * thing that changes after construction is the restart time, which blanks the fix for a few
 * seconds.
 */
#include "tools/gpssim/scenario.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "nmea/nmea_checksum.h"

namespace gpssim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// The route starts near Taipei Main Station and stays within a few kilometres of it, well
// inside the TM2 zone of 121°E.
constexpr double kOriginLat = 25.0330;
constexpr double kOriginLon = 121.5130;
// Length of a degree of latitude on a spherical earth; a degree of longitude is this times the
// cosine of the latitude.
constexpr double kMetresPerDegree = 111195.0;
constexpr double kRouteHalfWidth = 2500.0;
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;
constexpr double kGeoidSeparation = 19.6;

// The SplitMix64 step. It uses unsigned 64-bit arithmetic, where overflow wraps by definition, so
// the result is the same on each platform.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Appends formatted text to a fixed buffer; remembers when something did not fit.
class Writer {
public:
    Writer(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}

    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!ok_) return;
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(out_ + length_, capacity_ - length_, format, args);
        va_end(args);
        // vsnprintf returns the length it wanted without the NUL, so a result equal to the space
        // left already means truncation. The failure is permanent: later calls add nothing, which
        // keeps a shorter sentence from slipping in after a lost one.
        if (n < 0 || static_cast<std::size_t>(n) >= capacity_ - length_) {
            ok_ = false;
            return;
        }
        length_ += static_cast<std::size_t>(n);
    }
    void beginSentence() { sentenceStart_ = length_; }
    // The checksum is an argument, so it is computed over the sentence before add appends the star
    // and digits. The span starts at the "$" where beginSentence was called.
    void endSentence() {
        if (!ok_) return;
        add("*%02X\r\n", nmeaChecksum(out_ + sentenceStart_, length_ - sentenceStart_));
    }
    // A cycle that did not fit counts as nothing at all, so a caller never takes a cut-off cycle
    // for a whole one.
    std::size_t length() const { return ok_ ? length_ : 0; }

private:
    char* out_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    std::size_t sentenceStart_ = 0;
    // Members are initialised in declaration order, so this must stay below capacity_. A zero
    // capacity starts out failed.
    bool ok_ = capacity_ > 0;
};

// ddmm.mmmm (or dddmm.mmmm) rounded once, so 59.99995 minutes never prints as "60.0000".
void formatAngle(double degrees, int degreeDigits, char* out, std::size_t size) {
    // Counts in ten-thousandths of a minute, 600000 to the degree. 25.0330 becomes 15019800, which
    // splits into 25 degrees and 19800, printed as "2501.9800". The sign is dropped here;
    // composeCycle turns it into the hemisphere letter.
    long long tenThousandths = std::llround(std::fabs(degrees) * 600000.0);
    int whole = static_cast<int>(tenThousandths / 600000 % 1000);
    int rest = static_cast<int>(tenThousandths % 600000);
    std::snprintf(out, size, "%0*d%02d.%04d", degreeDigits, whole, rest / 10000, rest % 10000);
}

// Dilutions of precision from the line-of-sight geometry of the used satellites.
bool dilutions(const ReceiverState& s, double* pdop, double* hdop, double* vdop) {
    // The left half collects the normal matrix of the used satellites, the right half starts as
    // the identity. Gauss-Jordan elimination turns the left into the identity, which leaves the
    // inverse on the right.
    double n[4][8] = {};
    for (int i = 0; i < s.inView; ++i) {
        const SkySatellite& sat = s.satellites[i];
        if (!sat.used) continue;
        double el = sat.elevation * kDeg, az = sat.azimuth * kDeg;
        // East, north and up parts of the unit vector to the satellite, then 1 for the receiver's
        // clock error.
        double row[4] = {std::cos(el) * std::sin(az), std::cos(el) * std::cos(az), std::sin(el), 1.0};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) n[r][c] += row[r] * row[c];
    }
    for (int r = 0; r < 4; ++r) n[r][4 + r] = 1.0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(n[r][col]) > std::fabs(n[pivot][col])) pivot = r;
        // No usable pivot means the directions are not independent, as with fewer than four
        // satellites, and the position cannot be solved.
        if (std::fabs(n[pivot][col]) < 1e-9) return false;
        for (int c = 0; c < 8; ++c) std::swap(n[col][c], n[pivot][c]);
        double p = n[col][col];
        for (int c = 0; c < 8; ++c) n[col][c] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = n[r][col];
            for (int c = 0; c < 8; ++c) n[r][c] -= f * n[col][c];
        }
    }
    // The diagonal of the inverse holds the variance factors for east, north and up; the clock's
    // is left out, so this is PDOP and not GDOP.
    double qe = n[0][4], qn = n[1][5], qu = n[2][6];
    if (qe < 0 || qn < 0 || qu < 0) return false;
    *pdop = std::sqrt(qe + qn + qu);
    *hdop = std::sqrt(qe + qn);
    *vdop = std::sqrt(qu);
    // Geometry this poor counts as no fix. The outputs are already written by then, and stateAt
    // zeroes them.
    return *pdop < 50.0;
}

}  // namespace

// Where real receivers are and what they report there: each quadrant of the globe, the prime
// meridian's neighbourhood, a place west of the TM2 grid's edge at Taipei's latitude, and a train
// in Taipei faster than a car can go. Each leg is a straight run at one speed.
const GlobeLeg kGlobeDrive[kGlobeLegs] = {
    {"motorway near Bielefeld", 52.0, 8.0, 70.0, 60.0, 90.0, 46.5},
    {"London, westward from Westminster", 51.5, -0.1, 12.0, 270.0, 20.0, 45.8},
    {"Sydney", -33.9, 151.2, 30.0, 180.0, 40.0, 22.3},
    {"Buenos Aires", -34.6, -58.4, 20.0, 315.0, 25.0, 14.9},
    {"New York", 40.7, -74.0, 25.0, 30.0, 10.0, -32.8},
    {"Kinmen, west of the grid", 24.4, 118.3, 20.0, 90.0, 15.0, 19.9},
    {"high-speed rail out of Taipei Main Station", 25.0478, 121.5170, 130.0, 225.0, 9.0, kGeoidSeparation},
};

Scenario::Scenario(std::uint32_t seed, std::int64_t startUtc, Route route)
    : seed_(seed), startUtc_(startUtc), route_(route) {
    // A Globe scenario leaves segments_ unset and loopSeconds_ at 0, so placeVehicle must not be
    // called for it.
    if (route_ == Route::Taipei) buildRoute();
}

// Hashes the seed with three keys into [0, 1). The first key is a tag for the purpose, the others
// pick the item, so draws do not disturb one another; changing a tag changes what a given seed
// produces. The top 53 bits are kept and divided by 2^53, which a double holds exactly, so 1.0 is
// never reached.
double Scenario::unit(std::uint64_t a, std::uint64_t b, std::uint64_t c) const {
    std::uint64_t h = mix(mix(mix(mix(seed_) ^ a) ^ b) ^ c);
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Value noise in [0, 1): random at whole t, smoothly interpolated between.
double Scenario::smoothNoise(std::uint64_t id, double t) const {
    double cell = std::floor(t);
    double f = t - cell;
    // The cast goes through a signed integer because t can be negative before the start time, and
    // converting a negative double straight to unsigned is undefined.
    auto at = [&](double c) { return unit(0x5EED, id, static_cast<std::uint64_t>(static_cast<std::int64_t>(c))); };
    // Smoothstep weight: flat at both ends, so the curve has no kinks at whole t. At f = 0.25 it
    // gives 0.15625.
    double w = f * f * (3.0 - 2.0 * f);
    return at(cell) * (1.0 - w) + at(cell + 1.0) * w;
}

// A Manhattan-style walk of blocks, driven out and back so the loop closes without a jump;
// some corners have a red light.
void Scenario::buildRoute() {
    double east[kWaypoints], north[kWaypoints];
    east[0] = north[0] = 0.0;
    for (int i = 1; i < kWaypoints; ++i) {
        double block = 150.0 + 350.0 * unit(1, i, 0);
        double sign = unit(2, i, 0) < 0.5 ? -1.0 : 1.0;
        bool alongEast = (i % 2) == 1;
        double from = alongEast ? east[i - 1] : north[i - 1];
        // Turning round is enough to stay inside, since a block is under 500 m: from 2400, a 300 m
        // block would reach 2700, so it goes back to 2100.
        if (std::fabs(from + sign * block) > kRouteHalfWidth) sign = -sign;
        east[i] = east[i - 1] + (alongEast ? sign * block : 0.0);
        north[i] = north[i - 1] + (alongEast ? 0.0 : sign * block);
    }
    // Taipei's streets are not aligned to north.
    double turn = (unit(3, 0, 0) - 0.5) * 20.0 * kDeg;
    for (int i = 0; i < kWaypoints; ++i) {
        double e = east[i], n = north[i];
        east[i] = e * std::cos(turn) - n * std::sin(turn);
        north[i] = e * std::sin(turn) + n * std::cos(turn);
    }

    double t = 0.0;
    segmentCount_ = 0;
    // 24 waypoints give 46 legs: 0 to 22 run outward, 23 goes from waypoint 23 to 22, and 45 ends
    // at waypoint 0. With at most one stop after each leg that makes 92 segments, within
    // kMaxSegments (96).
    int legs = 2 * (kWaypoints - 1);
    for (int leg = 0; leg < legs; ++leg) {
        int a = leg < kWaypoints - 1 ? leg : legs - leg;
        int b = leg < kWaypoints - 1 ? leg + 1 : legs - leg - 1;
        double de = east[b] - east[a], dn = north[b] - north[a];
        double length = std::sqrt(de * de + dn * dn);
        double speed = (15.0 + 35.0 * unit(4, leg, 0)) / 3.6;
        // East comes first in atan2 to get a compass course, clockwise from north; due west gives
        // -90, which becomes 270.
        double course = std::fmod(std::atan2(de, dn) / kDeg + 360.0, 360.0);
        segments_[segmentCount_++] = {t, length / speed, east[a], north[a], east[b], north[b], speed, course};
        t += length / speed;
        if (unit(5, leg, 0) < 0.35) {
            // A whole number of seconds from 4 to 20. The stop keeps the course of the leg just
            // driven.
            double wait = std::floor(4.0 + 17.0 * unit(6, leg, 0));
            segments_[segmentCount_++] = {t, wait, east[b], north[b], east[b], north[b], 0.0, course};
            t += wait;
        }
    }
    loopSeconds_ = t;
}

bool Scenario::scheduledOutage(double elapsed) const {
    // One short loss of fix (an underpass) in every five minutes after the first.
    constexpr double kWindow = 300.0;
    double window = std::floor(elapsed / kWindow);
    // Also covers negative elapsed times, so the conversion to unsigned below is well defined.
    if (window < 1.0) return false;
    std::uint64_t w = static_cast<std::uint64_t>(window);
    // The loss begins 40 to 260 s into the window and lasts 3 to 6 s, so it ends before the window
    // does and needs no check against the next one.
    double begin = 40.0 + 220.0 * unit(9, w, 0);
    double length = 3.0 + std::floor(4.0 * unit(10, w, 0));
    double offset = elapsed - window * kWindow;
    return offset >= begin && offset < begin + length;
}

void Scenario::placeVehicle(double elapsed, ReceiverState* s) const {
    double e = std::fmod(elapsed, loopSeconds_);
    if (e < 0) e += loopSeconds_;
    // Segments lie end to end in time order, so the first one ending after e contains it. The last
    // one is the fallback should rounding put e at the very end of the loop.
    const Segment* seg = &segments_[segmentCount_ - 1];
    for (int i = 0; i < segmentCount_; ++i) {
        if (e < segments_[i].startTime + segments_[i].duration) {
            seg = &segments_[i];
            break;
        }
    }
    double f = seg->duration > 0 ? (e - seg->startTime) / seg->duration : 0.0;
    if (f < 0) f = 0;
    if (f > 1) f = 1;
    double east = seg->fromEast + (seg->toEast - seg->fromEast) * f;
    double north = seg->fromNorth + (seg->toNorth - seg->fromNorth) * f;
    s->latitude = kOriginLat + north / kMetresPerDegree;
    s->longitude = kOriginLon + east / (kMetresPerDegree * std::cos(kOriginLat * kDeg));
    s->speedKnots = seg->speed / kMetresPerSecondPerKnot;
    s->courseDeg = seg->course;
    // Altitude follows elapsed and not the position in the loop, so it differs from one lap to the
    // next.
    s->altitude = 9.0 + 4.0 * std::sin(elapsed / 97.0) + 3.0 * smoothNoise(99, elapsed / 30.0);
    s->geoidSeparation = kGeoidSeparation;
}

// Needs elapsed >= 0, which stateAt ensures; the index is bounded only at the top. At 65 s the
// index is 2, Sydney, 5 s into the leg: 30 knots for 5 s puts it about 77 m south of the leg's
// start.
void Scenario::placeOnGlobe(double elapsed, ReceiverState* s) const {
    const double loop = static_cast<double>(kGlobeLegs) * kGlobeLegSeconds;
    const double e = std::fmod(elapsed, loop);
    const int index = static_cast<int>(e / kGlobeLegSeconds);
    const GlobeLeg& leg = kGlobeDrive[index < kGlobeLegs ? index : kGlobeLegs - 1];
    const double metres = leg.speedKnots * kMetresPerSecondPerKnot * (e - index * kGlobeLegSeconds);
    const double north = metres * std::cos(leg.courseDeg * kDeg);
    const double east = metres * std::sin(leg.courseDeg * kDeg);
    s->latitude = leg.latitude + north / kMetresPerDegree;
    s->longitude = leg.longitude + east / (kMetresPerDegree * std::cos(leg.latitude * kDeg));
    s->speedKnots = leg.speedKnots;
    s->courseDeg = leg.courseDeg;
    s->altitude = leg.altitude + 4.0 * std::sin(elapsed / 97.0) + 3.0 * smoothNoise(99, elapsed / 30.0);
    s->geoidSeparation = leg.geoidSeparation;
}

// Each sky slot carries one satellite after another: it rises, crosses part of the sky and sets,
// then the slot stays empty for a while. Passes are shorter than real ones so that a few minutes
// of watching show satellites coming and going.
void Scenario::placeSatellites(double elapsed, ReceiverState* s) const {
    SkySatellite found[kSkySlots];
    int count = 0;
    // Passes start evenly staggered over the slots, so the gaps rarely pile up and the count in
    // view stays near a dozen.
    double period = 1500.0 + 600.0 * unit(11, 0, 0);
    for (int k = 0; k < kSkySlots; ++k) {
        double x = elapsed + period * k / kSkySlots;
        // floor, unlike fmod, keeps tau in range before the start time too: at x = -10 with a
        // period of 1800, the pass is -1 and tau is 1790.
        double pass = std::floor(x / period);
        double tau = x - pass * period;
        std::int64_t n = static_cast<std::int64_t>(pass);
        std::uint64_t un = static_cast<std::uint64_t>(n);
        // The slot is empty for the last 100 to 700 s of each period.
        double visible = period - (100.0 + 600.0 * unit(12, k, un));
        if (tau >= visible) continue;
        double peak = 12.0 + 76.0 * unit(14, k, un);
        double el = peak * std::sin(kPi * tau / visible);
        double sweep = (60.0 + 140.0 * unit(15, k, un)) * (unit(16, k, un) < 0.5 ? -1.0 : 1.0);
        // The sweep can reach -200 degrees; adding 720 keeps the argument positive, so fmod gives
        // a proper azimuth.
        double az = std::fmod(360.0 * unit(17, k, un) + sweep * tau / visible + 720.0, 360.0);

        SkySatellite sat{};
        // Successive passes of a slot alternate between two numbers, k + 1 and k + 15. No two
        // slots share one, so a PRN cannot appear twice in view.
        sat.prn = (n % 2 == 0) ? k + 1 : k + 1 + kSkySlots;
        sat.elevation = static_cast<int>(std::lround(el));
        // 359.6 rounds to 360, which must be sent as 0.
        sat.azimuth = static_cast<int>(std::lround(az)) % 360;
        if (el >= 3.0) {
            double base = 17.0 + 27.0 * std::sqrt(el / 90.0) + 8.0 * (unit(18, k, un) - 0.5);
            double jitter = 4.0 * (smoothNoise(100 + k, elapsed / 4.0) - 0.5);
            // Buildings: now and then a low satellite fades out and comes back.
            double shade = smoothNoise(200 + k, elapsed / 15.0);
            // Shade above 0.6 costs up to 28 dB: 0.8 costs 14. High satellites lose less than a
            // third of that.
            double loss = shade > 0.6 ? (shade - 0.6) / 0.4 * 28.0 : 0.0;
            if (el > 50.0) loss *= 0.3;
            long snr = std::lround(base + jitter - loss);
            if (snr > 52) snr = 52;
            // Too weak to track becomes 0, which composeCycle sends as an empty field.
            sat.snr = snr >= 12 ? static_cast<int>(snr) : 0;
        }
        found[count++] = sat;
    }
    // Sorted by PRN, as the receiver lists its channels.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && found[j - 1].prn > found[j].prn; --j) std::swap(found[j - 1], found[j]);

    // Used: the highest well-tracked satellites, at most twelve.
    s->usedCount = 0;
    bool taken[kSkySlots] = {};
    for (;;) {
        int best = -1;
        for (int i = 0; i < count; ++i) {
            if (taken[i] || found[i].snr < 20 || found[i].elevation < 5) continue;
            if (best < 0 || found[i].elevation > found[best].elevation) best = i;
        }
        // Stopping at kMaxUsed also keeps the writes to usedPrn below within its size.
        if (best < 0 || s->usedCount == kMaxUsed) break;
        taken[best] = true;
        found[best].used = true;
        ++s->usedCount;
    }
    s->inView = count;
    for (int i = 0; i < count; ++i) s->satellites[i] = found[i];
    // Walks the sorted list again, so usedPrn comes out in PRN order and not in order of
    // elevation.
    int u = 0;
    for (int i = 0; i < count; ++i)
        if (found[i].used) s->usedPrn[u++] = found[i].prn;
}

ReceiverState Scenario::stateAt(std::int64_t utc) const {
    ReceiverState s{};
    s.utc = utc;
    double elapsed = static_cast<double>(utc - startUtc_);
    if (route_ == Route::Globe)
        placeOnGlobe(elapsed < 0 ? 0.0 : elapsed, &s);
    else
        placeVehicle(elapsed < 0 ? 0.0 : elapsed, &s);
    // Must precede the fix decision, which reads usedCount and the used flags. Before the start
    // the vehicle waits at its first position, while the sky is worked out for the true time.
    placeSatellites(elapsed, &s);
    // A restart at second 100 blanks 100 to 104. The default restart time is far in the past, yet
    // not so low or high that adding the outage could overflow.
    bool restarting = utc >= restartUtc_ && utc < restartUtc_ + kRestartOutageSeconds;
    s.fix = elapsed >= kAcquisitionSeconds && !scheduledOutage(elapsed) && !restarting && s.usedCount >= 4 &&
            dilutions(s, &s.pdop, &s.hdop, &s.vdop);
    // Without a fix the satellites stay in view but none is used. Latitude, longitude and usedPrn
    // keep their values, so readers must check fix and usedCount first.
    if (!s.fix) {
        s.usedCount = 0;
        for (int i = 0; i < s.inView; ++i) s.satellites[i].used = false;
        s.pdop = s.hdop = s.vdop = 0.0;
        s.speedKnots = 0.0;
    }
    return s;
}

std::size_t Scenario::composeCycle(std::int64_t utc, char* out, std::size_t capacity) const {
    // The qualifier is needed: inside the class the member's name hides the free function.
    return gpssim::composeCycle(stateAt(utc), out, capacity);
}

// The RMC comes last, and that order matters: Port::markRmcLines and loadRecording both take an
// RMC as the end of a cycle.
std::size_t composeCycle(const ReceiverState& s, char* out, std::size_t capacity) {
    Writer w(out, capacity);
    CivilTime t = civilFromUnix(s.utc);
    char lat[32], lon[32];
    formatAngle(s.latitude, 2, lat, sizeof lat);
    formatAngle(s.longitude, 3, lon, sizeof lon);
    const char ns = s.latitude < 0 ? 'S' : 'N';
    const char ew = s.longitude < 0 ? 'W' : 'E';

    w.beginSentence();
    if (s.fix)
        w.add("$GPGGA,%02d%02d%02d.000,%s,%c,%s,%c,1,%02d,%.1f,%.1f,M,%.1f,M,,0000", t.hour, t.minute, t.second, lat,
              ns, lon, ew, s.usedCount, s.hdop, s.altitude, s.geoidSeparation);
    else
        w.add("$GPGGA,%02d%02d%02d.000,,,,,0,00,,,M,,M,,0000", t.hour, t.minute, t.second);
    w.endSentence();

    w.beginSentence();
    w.add("$GPGSA,A,%c", s.fix ? '3' : '1');
    // Twelve fields are written whatever the count, so the dilutions after them keep their place.
    for (int i = 0; i < kMaxUsed; ++i) {
        if (i < s.usedCount)
            w.add(",%02d", s.usedPrn[i]);
        else
            w.add(",");
    }
    if (s.fix)
        w.add(",%.1f,%.1f,%.1f", s.pdop, s.hdop, s.vdop);
    else
        w.add(",,,");
    w.endSentence();

    // Four satellites to a message, rounded up: 13 need four messages. An empty sky still sends
    // one, with a count of 00.
    int messages = s.inView == 0 ? 1 : (s.inView + 3) / 4;
    for (int m = 0; m < messages; ++m) {
        w.beginSentence();
        w.add("$GPGSV,%d,%d,%02d", messages, m + 1, s.inView);
        for (int i = m * 4; i < s.inView && i < m * 4 + 4; ++i) {
            const SkySatellite& sat = s.satellites[i];
            w.add(",%02d,%02d,%03d,", sat.prn, sat.elevation, sat.azimuth);
            if (sat.snr > 0) w.add("%02d", sat.snr);
        }
        w.endSentence();
    }

    w.beginSentence();
    if (s.fix)
        w.add("$GPRMC,%02d%02d%02d.000,A,%s,%c,%s,%c,%.2f,%.2f,%02d%02d%02d,,,A", t.hour, t.minute, t.second, lat, ns,
              lon, ew, s.speedKnots, s.courseDeg, t.day, t.month, t.year % 100);
    else
        w.add("$GPRMC,%02d%02d%02d.000,V,,,,,,,%02d%02d%02d,,,N", t.hour, t.minute, t.second, t.day, t.month,
              t.year % 100);
    w.endSentence();
    return w.length();
}

}  // namespace gpssim
