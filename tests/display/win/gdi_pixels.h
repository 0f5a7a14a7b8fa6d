// Reading and drawing pixels for the GDI tests: bitmaps compatible with a window, read back
// as 0x00RRGGBB values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> values;  // 0x00RRGGBB, rows from the top

    std::uint32_t at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Pixels& o) const {
        return width == o.width && height == o.height && values == o.values;
    }
};

inline std::uint32_t rgbValue(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

// A memory context over a bitmap compatible with `like`, for drawing and reading back.
class Surface {
public:
    Surface(HDC like, int width, int height);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return memory; }
    void fill(std::uint32_t rgb);
    void put(const Pixels& pixels);
    Pixels read() const;

private:
    HDC memory;
    HBITMAP bitmap;
    HGDIOBJ previous;
    int width, height;
};

// Bounding box, inclusive, of the pixels in [left, right) x [top, bottom) for which `match`
// holds; empty (left > right) when there are none.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int count = 0;
    bool empty() const { return count == 0; }
};

template <typename Match>
Box boxOf(const Pixels& p, int left, int top, int right, int bottom, Match match) {
    Box box;
    for (int y = top; y < bottom && y < p.height; ++y)
        for (int x = left; x < right && x < p.width; ++x)
            if (match(x, y)) {
                ++box.count;
                if (x < box.left) box.left = x;
                if (x > box.right) box.right = x;
                if (y < box.top) box.top = y;
                if (y > box.bottom) box.bottom = y;
            }
    return box;
}

// The pixels of `a` and `b` that differ inside the rectangle.
inline Box differences(const Pixels& a, const Pixels& b, int left, int top, int right, int bottom) {
    return boxOf(a, left, top, right, bottom, [&](int x, int y) { return a.at(x, y) != b.at(x, y); });
}

// A string of the program's character width from 8-bit text.
std::basic_string<TCHAR> windowString(const char* text);
