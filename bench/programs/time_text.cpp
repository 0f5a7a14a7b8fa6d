/*
 * Tells which second of the day a status view shows by comparing pixel hashes. The constructor
 * draws three times through the renderer of a hidden window and keeps the rectangle where they
 * differ; learn then draws further seconds and files the hash of that rectangle under its second.
 * A ScreenRegion hashes live screen pixels through the same hashOf, so secondOf can look its
 * result up, provided the region matches the rectangle's size and place and the second was learned
 * before.
 */
#include "bench/programs/time_text.h"

#include <algorithm>
#include <cstdio>

#include "nmea/gps_fix.h"
#include "nmea/nmea_checksum.h"
#include "nmea/nmea_decoder.h"

namespace programbench {

std::uint64_t hashOf(const std::uint32_t* values, int width, int height, int stride) {
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Only the 24 colour bits count, so a drawn pixel and a screen pixel match whatever
            // their top bytes hold.
            h ^= values[static_cast<std::size_t>(y) * stride + x] & 0xFFFFFFu;
            h *= 1099511628211ull;
        }
    return h;
}

namespace {

std::string withChecksum(const std::string& body) {
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r", nmeaChecksum(body.c_str(), body.size()));
    return body + tail;
}

}  // namespace

TimeSignatures::TimeSignatures(int width, int height) : width(width), height(height) {
    window = CreateWindowExA(0, "STATIC", "", WS_POPUP, -2000, -2000, width, height, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
    renderer.attach(GetModuleHandle(nullptr), window);
    // Where the time is drawn: the pixels that differ between times differing in every digit.
    const Pixels a = draw(0), b = draw(11 * 3600 + 11 * 60 + 11), c = draw(22 * 3600 + 59 * 60 + 59);
    // The box starts inside out, with right and bottom still 0, so the first differing pixel sets
    // all four edges, and without one found() stays false.
    box.left = width;
    box.top = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (a.at(x, y) != b.at(x, y) || a.at(x, y) != c.at(x, y)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
}

TimeSignatures::~TimeSignatures() {
    // The renderer lets go while its window still exists.
    renderer.detach();
    DestroyWindow(window);
}

void TimeSignatures::learn(int first, int count) {
    for (int i = 0; i < count; ++i) {
        // With first 86395 and i 7, 86402 wraps to second 2.
        const int second = (first + i) % 86400;
        if (known.count(second)) continue;
        known[second] = true;
        const Pixels p = draw(second);
        const int w = box.right - box.left, h = box.bottom - box.top;
        bySignature[hashOf(&p.values[static_cast<std::size_t>(box.top) * p.width + box.left], w, h, p.width)] =
            second;
    }
}

int TimeSignatures::secondOf(std::uint64_t signature) const {
    auto it = bySignature.find(signature);
    return it == bySignature.end() ? -1 : it->second;
}

Pixels TimeSignatures::draw(int second) {
    char body[128];
    // Second 45296 gives 123456; the rest of the sentence stays fixed, so only the time changes
    // between pictures.
    std::snprintf(body, sizeof body, "$GPRMC,%02d%02d%02d.000,A,2501.8000,N,12130.6000,E,12.0,90.0,211226,,,A",
                  second / 3600, second / 60 % 60, second % 60);
    GpsFix fix{};
    NmeaDecoder decoder;
    // Pocket PC takes an RMC only after a whole satellite cycle.
    for (const std::string& line :
         {withChecksum("$GPGSV,1,1,03,05,45,090,40,12,30,200,35,24,10,300,20"), withChecksum(body)})
        decoder.decode(line.c_str(), static_cast<int>(line.size()), &fix);
    renderer.setPortOpen(1);
    renderer.setFix(&fix);
    renderer.render();
    HDC screen = GetDC(nullptr);
    Surface surface(screen, width, height);
    ReleaseDC(nullptr, screen);
    renderer.present(surface.dc());
    // The renderer keeps the pointer it was given, and fix ends with this call.
    renderer.setFix(nullptr);
    return surface.read();
}

// The member screen is declared before copy, so the DC exists when copy is built from it.
ScreenRegion::ScreenRegion(int x, int y, int width, int height)
    : x(x), y(y), screen(GetDC(nullptr)), copy(screen, width, height) {}

ScreenRegion::~ScreenRegion() { ReleaseDC(nullptr, screen); }

std::uint64_t ScreenRegion::grab() {
    copy.copyFrom(screen, x, y);
    return hashOf(copy.bits(), copy.width(), copy.height(), copy.width());
}

}  // namespace programbench
