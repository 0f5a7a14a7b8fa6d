// The status view's time text: what it looks like for each second of the day, as the program's
// own renderer draws it, and the part of the screen where the program shows it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <unordered_map>

#include "display/win/status_renderer.h"
#include "tests/display/win/gdi_pixels.h"
#include "tests/support/win/dib_section.h"

namespace programbench {

// FNV-1a over the colour of each pixel of a width x height part of rows `stride` values long.
std::uint64_t hashOf(const std::uint32_t* values, int width, int height, int stride);

class TimeSignatures {
public:
    // For a status view of this size.
    TimeSignatures(int width, int height);
    ~TimeSignatures();
    TimeSignatures(const TimeSignatures&) = delete;
    TimeSignatures& operator=(const TimeSignatures&) = delete;

    bool found() const { return box.right > box.left; }
    // Where in the view the time is drawn.
    RECT region() const { return box; }

    // Learns the look of every second in [first, first + count) (wrapping at midnight).
    void learn(int first, int count);
    // The second of the day these pixels show, or -1.
    int secondOf(std::uint64_t signature) const;

private:
    Pixels draw(int second);

    int width, height;
    HWND window = nullptr;
    StatusRenderer renderer;
    RECT box = {};
    std::unordered_map<std::uint64_t, int> bySignature;
    std::map<int, bool> known;
};

// A small part of the screen, read as often as Wine hands it over.
class ScreenRegion {
public:
    ScreenRegion(int x, int y, int width, int height);
    ~ScreenRegion();
    ScreenRegion(const ScreenRegion&) = delete;
    ScreenRegion& operator=(const ScreenRegion&) = delete;

    // The signature (hashOf) of what it shows now.
    std::uint64_t grab();

private:
    int x, y;
    HDC screen;
    winui::DibSection copy;
};

}  // namespace programbench
