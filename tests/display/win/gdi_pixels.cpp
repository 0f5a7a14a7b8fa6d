/*
 * Keeps a bitmap selected in a memory context for the object's lifetime; fill and put draw through
 * that context, and GDI converts between the bitmap's own format and the 32-bit rows that put
 * takes and read returns.
 */
#include "tests/display/win/gdi_pixels.h"

#include <cstring>

#include "shell/win/gdi_text.h"
#include "tests/support/win/dib_section.h"

using winui::topDown32;

Surface::Surface(HDC like, int width, int height) : width(width), height(height) {
    memory = CreateCompatibleDC(like);
    bitmap = CreateCompatibleBitmap(like, width, height);
    previous = SelectObject(memory, bitmap);
}

Surface::~Surface() {
    // GDI won't delete a bitmap that is still selected into a context, so the original one goes
    // back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

void Surface::fill(std::uint32_t rgb) {
    // COLORREF keeps red in the low byte, so the channels are split: 0x123456 becomes RGB(0x12,
    // 0x34, 0x56).
    HBRUSH brush = CreateSolidBrush(RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF));
    RECT all = {0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
}

void Surface::put(const Pixels& pixels) {
    BITMAPINFO info = topDown32(pixels.width, pixels.height);
    SetDIBitsToDevice(memory, 0, 0, pixels.width, pixels.height, 0, 0, 0, pixels.height,
                      pixels.values.data(), &info, DIB_RGB_COLORS);
}

Pixels Surface::read() const {
    Pixels p;
    p.width = width;
    p.height = height;
    p.values.resize(static_cast<std::size_t>(width) * height);
    BITMAPINFO info = topDown32(width, height);
    // The bitmap must not be selected while GetDIBits reads it.
    SelectObject(memory, previous);
    GetDIBits(memory, bitmap, 0, height, p.values.data(), &info, DIB_RGB_COLORS);
    SelectObject(memory, bitmap);
    // The top byte of a 32-bit DIB pixel carries no colour; cleared, it can't make equal pictures
    // compare unequal.
    for (std::uint32_t& v : p.values) v &= 0xFFFFFF;
    return p;
}

std::basic_string<TCHAR> windowString(const char* text) {
    TCHAR converted[256];
    int n = toWindowText(text, static_cast<int>(strlen(text)), converted, 256);
    return std::basic_string<TCHAR>(converted, static_cast<std::size_t>(n));
}
