// Pixels read in place: a 32-bit DIB section, rows from the top, selected into a memory
// context. What is drawn or copied into it lies in bits(), one value a pixel (0x00RRGGBB but for
// the top byte, which is left as GDI leaves it), once GdiFlush has returned.
#pragma once

#include <windows.h>

#include <cstdint>

namespace winui {

// The description of a top-down 32-bit bitmap for the DIB calls.
inline BITMAPINFO topDown32(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

class DibSection {
public:
    // A section of width x height pixels, with a memory context compatible with `like`.
    DibSection(HDC like, int width, int height) : w(width), h(height) {
        const BITMAPINFO info = topDown32(width, height);
        void* data = nullptr;
        memory = CreateCompatibleDC(like);
        bitmap = CreateDIBSection(like, &info, DIB_RGB_COLORS, &data, nullptr, 0);
        values = static_cast<const std::uint32_t*>(data);
        previous = SelectObject(memory, bitmap);
    }
    ~DibSection() {
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    HDC dc() const { return memory; }
    int width() const { return w; }
    int height() const { return h; }
    // The pixels, a row of width() values after another; null when the section was refused.
    // Drawing into dc() must have been flushed (GdiFlush) before they are read.
    const std::uint32_t* bits() const { return values; }

    // Copies the width() x height() pixels of `source` at (x, y) in, and waits until GDI has.
    void copyFrom(HDC source, int x, int y) {
        BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY);
        GdiFlush();
    }

private:
    int w, h;
    HDC memory;
    HBITMAP bitmap;
    HGDIOBJ previous;
    const std::uint32_t* values = nullptr;
};

}  // namespace winui
