// Turning our canvases into the files the resource compiler takes: an 8-bit palette bitmap
// and an icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/status-background/canvas.h"

namespace picture {

struct PaletteColour {
    std::uint8_t r, g, b;
};

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<PaletteColour> palette;  // at most 256 entries
    std::vector<std::uint8_t> indices;   // row by row from the top
    const PaletteColour& at(int x, int y) const { return palette[indices[y * width + x]]; }
};

// Reduces an opaque canvas to 256 colours: `exact` colours keep their entries, the rest of
// the palette comes from a median cut of the other colours, weighted by how often each is
// used. The result is the same on every run.
IndexedImage quantise(const Canvas& canvas, const Colour* exact, int exactCount);

// A BMP file of 8 bits per pixel with a 256-entry palette, rows bottom-up.
std::vector<std::uint8_t> encodeBitmap(const IndexedImage& image);

// An icon file with one 32-bit image (alpha and AND mask) per canvas.
std::vector<std::uint8_t> encodeIcon(const std::vector<const Canvas*>& images);

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace picture
