/*
 * Turns a float canvas into file bytes by two routes. For the bitmap, quantise rounds the pixels
 * to 8 bits per channel, builds a palette of the exact colours followed by the others or their
 * median-cut averages, and maps each pixel to its nearest entry; encodeBitmap then serialises the
 * result. For the icon, encodeIcon needs no palette and writes full colour with alpha. Both
 * encoders share the info header and the little-endian writers and build the whole file in memory,
 * leaving the disk to writeFile.
 */
#include "tools/status-background/image_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace picture {

namespace {

std::uint8_t channel(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

PaletteColour toPalette(const Colour& c) { return {channel(c.r), channel(c.g), channel(c.b)}; }

std::uint32_t key(const PaletteColour& c) {
    return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

struct Weighted {
    PaletteColour colour;
    std::uint32_t count;
};

int component(const PaletteColour& c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; }

struct Box {
    std::size_t begin, end;  // into the colour list
    int axis = 0, range = 0;
    double population = 0;
};

void measureBox(const std::vector<Weighted>& colours, Box& box) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    box.population = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], component(colours[i].colour, a));
            hi[a] = std::max(hi[a], component(colours[i].colour, a));
        }
        box.population += colours[i].count;
    }
    box.axis = 0;
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > hi[box.axis] - lo[box.axis]) box.axis = a;
    box.range = hi[box.axis] - lo[box.axis];
}

// Starts with one box holding all the colours, splits boxes until there are enough, then takes the
// weighted mean of each. The list is passed by value because it is sorted in place.
std::vector<PaletteColour> medianCut(std::vector<Weighted> colours, int boxesWanted) {
    std::vector<Box> boxes;
    if (colours.empty() || boxesWanted <= 0) return {};
    Box all{0, colours.size()};
    measureBox(colours, all);
    boxes.push_back(all);
    while (static_cast<int>(boxes.size()) < boxesWanted) {
        // Split where the error is largest: a wide box that many pixels use.
        int best = -1;
        double bestScore = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            // Range 100 with 400 pixels scores 10000 * 20 and range 50 with 6400 pixels 2500 * 80,
            // the same; on a tie the earlier box is split.
            double score = static_cast<double>(boxes[i].range) * boxes[i].range *
                           std::sqrt(boxes[i].population);
            if (score > bestScore) bestScore = score, best = static_cast<int>(i);
        }
        // Nothing is left to split once each box holds a single colour; the palette is then
        // shorter than asked for.
        if (best < 0) break;
        Box box = boxes[best];
        int axis = box.axis;
        std::sort(colours.begin() + box.begin, colours.begin() + box.end,
                  [axis](const Weighted& a, const Weighted& b) {
                      int ca = component(a.colour, axis), cb = component(b.colour, axis);
                      // Breaking ties by the whole colour makes the order total, since quantise
                      // passes distinct colours. std::sort leaves the order of equal elements
                      // open, so the cut could otherwise differ between standard libraries.
                      return ca != cb ? ca < cb : key(a.colour) < key(b.colour);
                  });
        double half = box.population / 2, seen = 0;
        std::size_t cut = box.begin + 1;
        // Stops before the last colour so that both halves keep at least one. Counts 10, 1, 1 are
        // cut after the first, where 10 passes half of 12; counts 1, 1, 10 do not reach 6 in time
        // and are cut before the last.
        for (std::size_t i = box.begin; i < box.end - 1; ++i) {
            seen += colours[i].count;
            cut = i + 1;
            if (seen >= half) break;
        }
        Box low{box.begin, cut}, high{cut, box.end};
        measureBox(colours, low);
        measureBox(colours, high);
        boxes[best] = low;
        boxes.push_back(high);
    }
    std::vector<PaletteColour> palette;
    for (const Box& box : boxes) {
        double r = 0, g = 0, b = 0, n = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            r += colours[i].colour.r * static_cast<double>(colours[i].count);
            g += colours[i].colour.g * static_cast<double>(colours[i].count);
            b += colours[i].colour.b * static_cast<double>(colours[i].count);
            n += colours[i].count;
        }
        palette.push_back({static_cast<std::uint8_t>(std::lround(r / n)),
                           static_cast<std::uint8_t>(std::lround(g / n)),
                           static_cast<std::uint8_t>(std::lround(b / n))});
    }
    return palette;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The 40 bytes of a BITMAPINFOHEADER in their fixed order. A positive height means that the rows
// follow from the bottom up.
void putInfoHeader(std::vector<std::uint8_t>& out, int width, int height, int bits,
                   std::uint32_t imageSize, std::uint32_t coloursUsed) {
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bits));
    put32(out, 0);  // no compression
    put32(out, imageSize);
    put32(out, 3780);  // 96 pixels per inch
    put32(out, 3780);
    put32(out, coloursUsed);
    put32(out, 0);
}

}  // namespace

IndexedImage quantise(const Canvas& canvas, const Colour* exact, int exactCount) {
    IndexedImage image;
    image.width = canvas.width();
    image.height = canvas.height();

    std::map<std::uint32_t, std::size_t> paletteIndex;
    // Exact colours go in first, so their indices follow the caller's order; a repeated colour is
    // not added again.
    for (int i = 0; i < exactCount; ++i) {
        PaletteColour c = toPalette(exact[i]);
        if (paletteIndex.emplace(key(c), image.palette.size()).second) image.palette.push_back(c);
    }

    // The map is sorted by colour, so the order of others does not depend on where the colours
    // stand in the picture.
    std::map<std::uint32_t, std::uint32_t> counts;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) ++counts[key(toPalette(canvas.at(x, y)))];
    std::vector<Weighted> others;
    for (const auto& [k, n] : counts)
        if (!paletteIndex.count(k))
            others.push_back({{static_cast<std::uint8_t>(k >> 16),
                               static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)},
                              n});

    // Seven distinct exact colours leave room for 249 others. If the others all fit, each gets its
    // own entry and no pixel changes beyond the rounding to 8 bits.
    int room = 256 - static_cast<int>(image.palette.size());
    std::vector<PaletteColour> rest;
    if (static_cast<int>(others.size()) <= room) {
        for (const Weighted& w : others) rest.push_back(w.colour);
    } else {
        rest = medianCut(others, room);
    }
    // A mean from the median cut can equal a colour already in the palette; emplace then refuses
    // it, so no entry is spent on a duplicate.
    for (const PaletteColour& c : rest)
        if (paletteIndex.emplace(key(c), image.palette.size()).second) image.palette.push_back(c);

    std::map<std::uint32_t, std::uint8_t> nearest;
    auto lookup = [&](const PaletteColour& c) {
        auto found = nearest.find(key(c));
        if (found != nearest.end()) return found->second;
        std::size_t best = 0;
        long bestDistance = -1;
        for (std::size_t i = 0; i < image.palette.size(); ++i) {
            const PaletteColour& p = image.palette[i];
            long dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
            // Green differences weigh most and red least: being 10 off in red costs 200 and 8 off
            // in green 256, so the red miss is preferred. A colour that is in the palette has
            // distance 0 and maps to itself.
            long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
            if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
        }
        std::uint8_t index = static_cast<std::uint8_t>(best);
        nearest.emplace(key(c), index);
        return index;
    };
    image.indices.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            image.indices.push_back(lookup(toPalette(canvas.at(x, y))));
    return image;
}

std::vector<std::uint8_t> encodeBitmap(const IndexedImage& image) {
    // BMP rows are padded to a multiple of four bytes: a width of 157 gives a stride of 160.
    const int stride = (image.width + 3) / 4 * 4;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride) * image.height;
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + pixelBytes);
    put32(out, 0);
    put32(out, offset);
    putInfoHeader(out, image.width, image.height, 8, pixelBytes, 256);
    // All 256 entries are written, the unused ones black, because offset and the header both count
    // on a full table. Each is stored as blue, green, red and a zero byte.
    for (int i = 0; i < 256; ++i) {
        PaletteColour c = i < static_cast<int>(image.palette.size()) ? image.palette[i]
                                                                     : PaletteColour{0, 0, 0};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) out.push_back(image.indices[y * image.width + x]);
        for (int pad = image.width; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> encodeIcon(const std::vector<const Canvas*>& images) {
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const Canvas* canvas : images) {
        const int w = canvas->width(), h = canvas->height();
        const int maskStride = (w + 31) / 32 * 4;
        std::vector<std::uint8_t> body;
        // An icon's header gives twice the image height, since it counts the colour rows and the
        // mask rows together.
        putInfoHeader(body, w, h * 2, 32, static_cast<std::uint32_t>(w * h * 4 + maskStride * h),
                      0);
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                const Colour& c = canvas->at(x, y);
                body.push_back(channel(c.b));
                body.push_back(channel(c.g));
                body.push_back(channel(c.r));
                body.push_back(channel(c.a * 255));
            }
        // The AND mask marks what stays transparent for systems that ignore alpha.
        for (int y = h - 1; y >= 0; --y) {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(maskStride), 0);
            for (int x = 0; x < w; ++x)
                if (canvas->at(x, y).a < 0.5f) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            body.insert(body.end(), row.begin(), row.end());
        }
        bodies.push_back(std::move(body));
    }
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, static_cast<std::uint32_t>(images.size()));
    // The images follow the 6-byte header and a 16-byte directory entry for each. With two images
    // the first starts at 38; if it is 32 x 32, its 40 + 4096 + 128 = 4264 bytes put the second at
    // 4302.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The size field is a single byte, in which 0 stands for 256.
        out.push_back(static_cast<std::uint8_t>(images[i]->width() % 256));
        out.push_back(static_cast<std::uint8_t>(images[i]->height() % 256));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, 1);   // planes
        put16(out, 32);  // bits per pixel
        put32(out, static_cast<std::uint32_t>(bodies[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, so the handle is released. Its own result counts as
    // well, because buffered data may only fail to reach the disk at that point.
    return std::fclose(f) == 0 && ok;
}

}  // namespace picture
