/*
 * Derives two fonts from the stock system font's description, one heavier and one larger, and
 * paints a section header with the heavier one.
 */
#include "celayer/win/pocket_look.h"

#include "celayer/win/ce_colors.h"

HFONT createSemiboldSystemFont() {
    LOGFONT description = {};
    if (!GetObject(GetStockObject(SYSTEM_FONT), sizeof description, &description)) return nullptr;
    description.lfWeight = 600;
    return CreateFontIndirect(&description);
}

HFONT createSystemHeaderFont(HDC dc, bool& created) {
    LOGFONT description = {};
    created = false;
    if (!GetObject(GetStockObject(SYSTEM_FONT), sizeof description, &description))
        return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // A point is 1/72 inch: at 96 dots per inch this is -1344 / 72 = -18. The negative sign asks
    // for character height, not cell height.
    description.lfHeight = (-14 * GetDeviceCaps(dc, LOGPIXELSY)) / 72;
    HFONT font = CreateFontIndirect(&description);
    if (!font) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    created = true;
    return font;
}

int drawSectionHeader(HDC dc, RECT& rect, const TCHAR* title) {
    HFONT font = createSemiboldSystemFont();
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    SIZE extent = {};
    const int titleLength = lstrlen(title);
    GetTextExtentPoint32(dc, title, titleLength, &extent);

    rect.left += 6;
    rect.top += 6;
    rect.bottom = rect.top + extent.cy + 6;
    SetTextColor(dc, GetSysColor(COLOR_ACTIVECAPTION));
    const COLORREF previousBackground = SetBkColor(dc, ceGetSysColor(kCeColorStatic));
    DrawText(dc, title, titleLength, &rect, DT_SINGLELINE);

    // Takes back the left inset, so the rule starts at the original left edge while the title
    // stays 6 pixels in.
    rect.left -= 6;
    rect.top = rect.bottom;
    rect.bottom = rect.bottom + 1;
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    // The font has to leave the device context before it is deleted below.
    if (previousFont) SelectObject(dc, previousFont);
    SetBkColor(dc, previousBackground);
    SetTextColor(dc, ceGetSysColor(kCeColorStaticText));
    if (font) DeleteObject(font);
    return rect.bottom;
}
