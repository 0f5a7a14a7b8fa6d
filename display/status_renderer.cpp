/*
 * Turns a fix into pixels in two stages: render composes background, text fields and satellite
 * marks in an off-screen bitmap, and present copies that bitmap out, so a repaint needs no new
 * composition. Both return at once until attach has made the bitmap. Inside render the order
 * carries data: the font is selected before anything is measured, and the measured layout goes
 * into the member that drawLayout then reads. The drawing helpers hand the context back with the
 * pen, brush and text colour they found.
 */
#include "display/status_renderer.h"

#include "base/variant.h"
#include "display/status_geometry.h"
#include "display/window_text.h"
#include "shell/resource_ids.h"

using namespace statusview;

namespace {

COLORREF colourRef(const Rgb& c) { return RGB(c.r, c.g, c.b); }

RECT toRect(const ViewRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Text extents in the font currently selected into the composition's context.
class DeviceTextMeasure : public TextMeasure {
public:
    explicit DeviceTextMeasure(HDC dc) : dc(dc) {}
    TextExtent measure(const char* text, int length) override {
        TCHAR converted[kViewTextCapacity];
        // Measures the same converted characters that the drawing calls output, so the dot and
        // label boxes fit the drawn text.
        int n = toWindowText(text, length, converted, kViewTextCapacity);
        SIZE size = {};
        GetTextExtentPoint32(dc, converted, n, &size);
        return {size.cx, size.cy};
    }

private:
    HDC dc;
};

void drawViewText(HDC dc, const ViewText& text, UINT format) {
    TCHAR converted[kViewTextCapacity];
    int n = toWindowText(text.text, text.length, converted, kViewTextCapacity);
    RECT rect = toRect(text.rect);
    // Without DT_NOCLIP the text is cut off at its rectangle.
    DrawText(dc, converted, n, &rect, DT_SINGLELINE | format);
}

void copyPlainly(void*, const GpsFix& source, GpsFix* copy) { *copy = source; }

// Paints dot, number, label, bar and signal figure in that order, the same order planTextRuns
// numbers its steps in; a change here has to be made there too.
void drawMark(HDC dc, const SatelliteMark& mark) {
    COLORREF previousColour = SetTextColor(dc, colourRef(kWhite));
    HBRUSH dotBrush = CreateSolidBrush(colourRef(mark.used ? kUsedDot : kUnusedDot));
    HGDIOBJ previousBrush = SelectObject(dc, dotBrush);
    // The brush only fills; the outline comes from the context's default black pen, which is
    // selected again after each unused bar.
    Ellipse(dc, mark.dot.left, mark.dot.top, mark.dot.right, mark.dot.bottom);
    // GDI does not delete an object that is still selected, so the old brush goes back first.
    SelectObject(dc, previousBrush);
    DeleteObject(dotBrush);

    TCHAR number[kViewTextCapacity];
    int n = toWindowText(mark.label.text, mark.numberLength, number, kViewTextCapacity);
    ExtTextOut(dc, mark.numberOrigin.x, mark.numberOrigin.y, 0, nullptr, number,
               static_cast<UINT>(n), nullptr);
    // The label below the slot stands on the picture, not on the dot, so it needs the earlier
    // colour again.
    SetTextColor(dc, previousColour);

    drawViewText(dc, mark.label, DT_LEFT | DT_TOP);

    if (!mark.hasBar) return;
    RECT bar = toRect(mark.bar);
    if (mark.used) {
        HBRUSH barBrush = CreateSolidBrush(colourRef(kUsedBar));
        // FillRect leaves out the right and bottom edges: in slot 0 the bar spans x 2 to 16 and
        // fills columns 2 to 15, down to row 184.
        FillRect(dc, &bar, barBrush);
        DeleteObject(barBrush);
        SetTextColor(dc, colourRef(kWhite));
    } else {
        FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HPEN pen = CreatePen(PS_SOLID, 1, colourRef(kUnusedBarOutline));
        HGDIOBJ previousPen = SelectObject(dc, pen);
        // The fifth point closes the outline. Unlike the fill, it runs through column bar.right
        // and row bar.bottom, which is why inclusiveBox adds one pixel there.
        const POINT outline[] = {{bar.left, bar.top},
                                 {bar.left, bar.bottom},
                                 {bar.right, bar.bottom},
                                 {bar.right, bar.top},
                                 {bar.left, bar.top}};
        Polyline(dc, outline, 5);
        SelectObject(dc, previousPen);
        DeleteObject(pen);
        SetTextColor(dc, colourRef(kBlack));
    }
    drawViewText(dc, mark.snr, DT_CENTER | DT_TOP);
    SetTextColor(dc, previousColour);
}

}  // namespace

StatusRenderer::~StatusRenderer() { detach(); }

bool StatusRenderer::attach(HINSTANCE instance, HWND window) {
    detach();
    this->instance = instance;
    this->window = window;
    if constexpr (kDesktop)
        background = LoadBitmap(instance, MAKEINTRESOURCE(kStatusBackgroundBitmap));

    RECT bounds = {};
    if (!GetWindowRect(window, &bounds)) return false;
    HDC dc = GetDC(window);
    if (!dc) return false;
    // Made from the window's context, because a fresh memory context holds a monochrome bitmap and
    // would give a monochrome buffer.
    backBuffer = CreateCompatibleBitmap(dc, bounds.right - bounds.left, bounds.bottom - bounds.top);
    ReleaseDC(window, dc);
    return backBuffer != nullptr;
}

void StatusRenderer::detach() {
    if (backBuffer) DeleteObject(backBuffer);
    if (background) DeleteObject(background);
    // Cleared handles make a second detach harmless and turn render and present into no-ops.
    backBuffer = nullptr;
    background = nullptr;
}

bool StatusRenderer::setPortOpen(std::int32_t value) {
    if (value == portOpen) return false;
    portOpen = value;
    return true;
}

void StatusRenderer::setFix(const GpsFix* fix) { setFix(fix, nullptr, nullptr); }

void StatusRenderer::setFix(const GpsFix* fix, FixCopyFunction copy, void* copyContext) {
    this->fix = fix;
    copyFix = copy;
    this->copyContext = copyContext;
}

void StatusRenderer::render() {
    if (!backBuffer) return;
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    HGDIOBJ previousBitmap = SelectObject(memory, backBuffer);

    RECT client = {};
    GetClientRect(window, &client);
    // Wipes the previous composition, also where the picture does not reach or could not be
    // loaded.
    FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    drawPicture(memory);
    // Opaque text would paint a background box over the picture and over the coloured dots.
    SetBkMode(memory, TRANSPARENT);

    // Pocket PC draws in the context's own font, the system font.
    HFONT font = kDesktop ? createFont(memory, 10, false) : nullptr;
    HGDIOBJ previousFont = font ? SelectObject(memory, font) : nullptr;

    if (portOpen && fix) {
        // The copy is taken first and is all that is drawn from, so no lock is held while
        // drawing and the reader thread is kept waiting for no more than the copy.
        (copyFix ? copyFix : copyPlainly)(copyContext, *fix, &snapshot);
        SYSTEMTIME local = localTimeOf(snapshot.utc);
        DeviceTextMeasure measure(memory);
        layoutStatusView(snapshot, local, measure, &layout);
        drawLayout(memory);
    }

    if (font) {
        SelectObject(memory, previousFont);
        DeleteObject(font);
    }
    // A bitmap can be selected into only one context at a time, and present selects this one into
    // its own.
    SelectObject(memory, previousBitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
}

void StatusRenderer::drawPicture(HDC target) {
    HBITMAP picture = background;
    if constexpr (kPocketPc) picture = LoadBitmap(instance, MAKEINTRESOURCE(kStatusBackgroundBitmap));
    drawBitmapAt(target, picture);
    // On desktop the picture is the member that detach deletes, so only the copy loaded here is
    // freed.
    if constexpr (kPocketPc) {
        if (picture) DeleteObject(picture);
    }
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

void StatusRenderer::drawLayout(HDC target) {
    for (const ViewText& field : layout.fields) drawViewText(target, field, DT_LEFT | DT_TOP);
    for (int i = 0; i < layout.markCount; ++i) drawMark(target, layout.marks[i]);
}

void StatusRenderer::present(HDC target) {
    if (!backBuffer) return;
    RECT bounds = {};
    GetWindowRect(window, &bounds);
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(memory, backBuffer);
    BitBlt(target, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top, memory, 0, 0,
           SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

HFONT createFont(HDC dc, int points, bool bold) {
    if (points == 0) return nullptr;
    LOGFONT description = {};
    // A negative height asks for character height without internal leading: 10 points at 96 dpi is
    // 960 / 72, rounded to 13 pixels.
    description.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    description.lfWeight = bold ? 600 : 400;
    description.lfCharSet = CHINESEBIG5_CHARSET;
    return CreateFontIndirect(&description);
}

HFONT createSemiboldSystemFont() {
    LOGFONT description = {};
    if (!GetObject(GetStockObject(SYSTEM_FONT), sizeof description, &description)) return nullptr;
    description.lfWeight = 600;
    return CreateFontIndirect(&description);
}

SYSTEMTIME localTimeOf(const SYSTEMTIME& utc) {
    SYSTEMTIME shown;
    GetLocalTime(&shown);
    FILETIME utcFile, localFile;
    SYSTEMTIME converted;
    // The chain stops at the first failing step, so the clock time read above is replaced only by
    // a complete conversion. A zero month, for example, already fails the first call.
    if (SystemTimeToFileTime(&utc, &utcFile) && FileTimeToLocalFileTime(&utcFile, &localFile) &&
        FileTimeToSystemTime(&localFile, &converted))
        shown = converted;
    return shown;
}
