/*
 * Makes fonts sized in points and copies bitmaps through a temporary memory context.
 */
#include "shell/win/gdi_text.h"

HFONT createFont(HDC dc, int points, bool bold) {
    if (points == 0) return nullptr;
    LOGFONT description = {};
    // A negative height asks for character height without internal leading: 10 points at 96 pixels
    // per inch give -13.
    description.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    description.lfWeight = bold ? 600 : 400;
    description.lfCharSet = CHINESEBIG5_CHARSET;
    return CreateFontIndirect(&description);
}

void drawBitmapAt(HDC target, HBITMAP picture) {
    if (!picture) return;
    BITMAP size = {};
    GetObject(picture, sizeof size, &size);
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(source, picture);
    BitBlt(target, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
}
