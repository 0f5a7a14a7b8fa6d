// The simulator's own receiver: a drive through Taipei, or around the globe, under a moving sky,
// one NMEA cycle a second, reproducible from a seed and a start time. Plain C++ with no
// operating-system calls, so the native tests and the Windows test programs can both predict
// what a port will say.
#pragma once

#include <cstddef>
#include <cstdint>

// The cycles stamp their sentences in civil time; whoever predicts them reads it the same way.
#include "tools/gpssim/civil_time.h"

namespace gpssim {

inline constexpr int kSkySlots = 14;  // most satellites in view at once
inline constexpr int kMaxUsed = 12;   // GSA has room for twelve
inline constexpr int kRestartOutageSeconds = 5;
inline constexpr int kAcquisitionSeconds = 8;  // no fix right after the start
inline constexpr std::size_t kMaxCycleBytes = 1024;

// Taipei: the streets around Taipei Main Station at city speeds, well inside the TM2 grid, on a
// route drawn from the seed. Globe: the fixed legs of kGlobeDrive, one after another, so that a
// program sees every hemisphere, places west of the grid and speeds beyond 108 knots.
enum class Route { Taipei, Globe };

struct GlobeLeg {
    const char* place;
    double latitude;   // degrees north (negative: south) where the leg begins
    double longitude;  // degrees east (negative: west)
    double speedKnots;
    double courseDeg;
    double altitude;         // metres above mean sea level, before the drift every route has
    double geoidSeparation;  // metres, as a receiver there reports it
};

inline constexpr int kGlobeLegs = 7;
inline constexpr int kGlobeLegSeconds = 30;  // leg i runs from start + 30 i s, looping after the last
extern const GlobeLeg kGlobeDrive[kGlobeLegs];

struct SkySatellite {
    int prn;
    int elevation;  // whole degrees
    int azimuth;    // whole degrees true
    int snr;        // dB-Hz; 0 when not tracked (sent as an empty field)
    bool used;
};

// Everything one second of output says, before it is formatted.
struct ReceiverState {
    std::int64_t utc;  // Unix seconds
    bool fix;
    double latitude;   // degrees north; negative in the south, sent as S
    double longitude;  // degrees east; negative in the west, sent as W
    double altitude;   // metres above mean sea level
    double geoidSeparation;  // metres, the GGA's height of the geoid above the ellipsoid
    double speedKnots;
    double courseDeg;
    int inView;
    SkySatellite satellites[kSkySlots];  // sorted by PRN
    int usedCount;
    int usedPrn[kMaxUsed];
    double pdop, hdop, vdop;
};

class Scenario {
public:
    Scenario(std::uint32_t seed, std::int64_t startUtc, Route route = Route::Taipei);

    ReceiverState stateAt(std::int64_t utc) const;

    // A $PSRF104 restart: no fix from this second for kRestartOutageSeconds seconds.
    void restart(std::int64_t utc) { restartUtc_ = utc; }

    // The cycle for one second: GGA, GSA, one to four GSV, RMC, each ended by CR LF.
    // Returns the number of bytes written (no NUL is counted); 0 when it does not fit.
    std::size_t composeCycle(std::int64_t utc, char* out, std::size_t capacity) const;

    std::int64_t startUtc() const { return startUtc_; }
    std::uint32_t seed() const { return seed_; }
    Route route() const { return route_; }

private:
    struct Segment {
        double startTime;  // seconds after the start of the loop
        double duration;
        double fromEast, fromNorth;  // metres from the route origin
        double toEast, toNorth;
        double speed;   // metres a second, 0 while stopped
        double course;  // degrees true
    };
    static constexpr int kWaypoints = 24;
    static constexpr int kMaxSegments = 4 * kWaypoints;

    void buildRoute();
    double unit(std::uint64_t a, std::uint64_t b, std::uint64_t c) const;
    double smoothNoise(std::uint64_t id, double t) const;
    bool scheduledOutage(double elapsed) const;
    void placeVehicle(double elapsed, ReceiverState* state) const;
    void placeOnGlobe(double elapsed, ReceiverState* state) const;
    void placeSatellites(double elapsed, ReceiverState* state) const;

    std::uint32_t seed_;
    std::int64_t startUtc_;
    Route route_;
    std::int64_t restartUtc_ = INT64_MIN / 2;
    Segment segments_[kMaxSegments];
    int segmentCount_ = 0;
    double loopSeconds_ = 0;
};

// Formats one state as its sentence cycle (see Scenario::composeCycle).
std::size_t composeCycle(const ReceiverState& state, char* out, std::size_t capacity);

}  // namespace gpssim
