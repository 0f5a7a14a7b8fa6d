#include "display/win/status_renderer.h"

#include <cstring>
#include <initializer_list>

#include "base/variant.h"
#include "display/status_geometry.h"
#include "display/text_runs.h"
#include "shell/resource_ids.h"
#include "shell/win/gdi_text.h"

using namespace statusview;

namespace {

COLORREF colourRef(const Rgb& c) { return RGB(c.r, c.g, c.b); }

RECT toRect(const ViewRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Text extents in the font currently selected into the composition's context: from the
// font's measured advances where they cover the text, else from the device.
class DeviceTextMeasure : public TextMeasure {
public:
    DeviceTextMeasure(HDC dc, const ViewFontMetrics& metrics) : dc(dc), metrics(metrics) {}
    TextExtent measure(const char* text, int length) override {
        TextExtent extent;
        if (metrics.usable && measureFromMetrics(metrics, text, length, &extent)) return extent;
        TCHAR converted[kViewTextCapacity];
        int n = toWindowText(text, length, converted, kViewTextCapacity);
        SIZE size = {};
        GetTextExtentPoint32(dc, converted, n, &size);
        return {size.cx, size.cy};
    }

private:
    HDC dc;
    const ViewFontMetrics& metrics;
};

void drawViewText(HDC dc, const ViewText& text, UINT format) {
    TCHAR converted[kViewTextCapacity];
    int n = toWindowText(text.text, text.length, converted, kViewTextCapacity);
    RECT rect = toRect(text.rect);
    DrawText(dc, converted, n, &rect, DT_SINGLELINE | format);
}

// Draws a run in one call, within `within` as well when that is not null (the context is
// clipped to it, and is again afterwards). The run characters are ASCII, the same code units
// in both character widths.
void drawRun(HDC dc, const TextRun& run, HRGN within) {
    TCHAR text[kRunCapacity];
    for (int i = 0; i < run.length; ++i) text[i] = static_cast<TCHAR>(run.text[i]);
    const UINT length = static_cast<UINT>(run.length);
    if (run.clipCount == 1) {
        RECT clip = toRect(run.clips[0]);
        ExtTextOut(dc, run.origin.x, run.origin.y, ETO_CLIPPED, &clip, text, length, run.advances);
        return;
    }
    // The rectangles form one band, left to right and apart: a region's own form.
    struct {
        RGNDATAHEADER header;
        RECT rects[kSatelliteSlots];
    } data = {};
    data.header.dwSize = sizeof data.header;
    data.header.iType = RDH_RECTANGLES;
    data.header.nCount = static_cast<DWORD>(run.clipCount);
    data.header.rcBound = {run.clips[0].left, run.clips[0].top,
                           run.clips[run.clipCount - 1].right, run.clips[0].bottom};
    for (int i = 0; i < run.clipCount; ++i) data.rects[i] = toRect(run.clips[i]);
    HRGN region = ExtCreateRegion(nullptr, sizeof data.header + run.clipCount * sizeof(RECT),
                                  reinterpret_cast<const RGNDATA*>(&data));
    if (within) CombineRgn(region, region, within, RGN_AND);
    SelectClipRgn(dc, region);
    ExtTextOut(dc, run.origin.x, run.origin.y, 0, nullptr, text, length, run.advances);
    SelectClipRgn(dc, within);
    DeleteObject(region);
}

// The advances and ink boxes of the run characters in the font selected into `dc`. A font
// without outlines (a raster font) keeps its ink inside its character cells.
void measureViewFont(HDC dc, ViewFontMetrics* metrics) {
    metrics->usable = false;
    TEXTMETRIC font = {};
    if (!GetTextMetrics(dc, &font)) return;
    metrics->height = font.tmHeight;
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    TCHAR all[kRunCharCount];
    int width = 0;
    for (int i = 0; i < kRunCharCount; ++i) {
        const TCHAR c = static_cast<TCHAR>(kFirstRunChar + i);
        all[i] = c;
        GlyphMetrics& glyph = metrics->glyphs[i];
        GLYPHMETRICS outline = {};
        if (GetGlyphOutline(dc, c, GGO_METRICS, &outline, 0, nullptr, &identity) != GDI_ERROR) {
            glyph.advance = outline.gmCellIncX;
            glyph.ink.left = outline.gmptGlyphOrigin.x;
            glyph.ink.right = glyph.ink.left + static_cast<int>(outline.gmBlackBoxX);
            glyph.ink.top = font.tmAscent - outline.gmptGlyphOrigin.y;
            glyph.ink.bottom = glyph.ink.top + static_cast<int>(outline.gmBlackBoxY);
        } else {
            INT advance = 0;
            if (!GetCharWidth32(dc, c, c, &advance)) return;
            glyph.advance = advance;
            glyph.ink = {0, 0, advance + font.tmOverhang, font.tmHeight};
        }
        width += glyph.advance;
    }
    // The runs place every character by these advances: they must be the device's own.
    SIZE extent = {};
    if (!GetTextExtentPoint32(dc, all, kRunCharCount, &extent)) return;
    metrics->usable = extent.cx == width && extent.cy == font.tmHeight;
}

// The view shows the date and the time to the second.
bool sameShownTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay &&
           a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

}  // namespace

StatusRenderer::~StatusRenderer() {
    detach();
    for (HGDIOBJ tool : {static_cast<HGDIOBJ>(viewFont), static_cast<HGDIOBJ>(usedDotBrush),
                         static_cast<HGDIOBJ>(unusedDotBrush), static_cast<HGDIOBJ>(usedBarBrush),
                         static_cast<HGDIOBJ>(unusedBarPen)})
        if (tool) DeleteObject(tool);
}

void StatusRenderer::makeDrawingTools(HDC like) {
    if (kDesktop && !viewFont) viewFont = createFont(like, 10, false);
    if (!usedDotBrush) usedDotBrush = CreateSolidBrush(colourRef(kUsedDot));
    if (!unusedDotBrush) unusedDotBrush = CreateSolidBrush(colourRef(kUnusedDot));
    if (!usedBarBrush) usedBarBrush = CreateSolidBrush(colourRef(kUsedBar));
    if (!unusedBarPen) unusedBarPen = CreatePen(PS_SOLID, 1, colourRef(kUnusedBarOutline));
}

bool StatusRenderer::attach(HINSTANCE instance, HWND window) {
    detach();
    this->instance = instance;
    this->window = window;
    background = LoadBitmap(instance, MAKEINTRESOURCE(kStatusBackgroundBitmap));

    RECT bounds = {};
    if (!GetWindowRect(window, &bounds)) return false;
    HDC dc = GetDC(window);
    if (!dc) return false;
    bufferSize = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    backBuffer = CreateCompatibleBitmap(dc, bufferSize.cx, bufferSize.cy);
    if (backBuffer) canvas = CreateCompatibleDC(dc);
    if (background) pictureDc = CreateCompatibleDC(dc);
    ReleaseDC(window, dc);

    if (pictureDc) {
        BITMAP size = {};
        GetObject(background, sizeof size, &size);
        pictureSize = {size.bmWidth, size.bmHeight};
        pictureDcDefaultBitmap = SelectObject(pictureDc, background);
    }
    if (!canvas) {
        detach();
        return false;
    }
    canvasDefaultBitmap = SelectObject(canvas, backBuffer);
    makeDrawingTools(canvas);
    SetBkMode(canvas, TRANSPARENT);
    canvasDefaultFont = viewFont ? SelectObject(canvas, viewFont) : nullptr;
    // Measured with the font selected; the font lives as long as the renderer, and Pocket PC
    // draws in the stock system font every context starts with.
    if (!fontMeasured) measureViewFont(canvas, &fontMetrics);
    fontMeasured = true;
    return true;
}

void StatusRenderer::detach() {
    if (canvas) {
        // Back to the context's own bitmap and font, so the back buffer and the font can be
        // deleted; the font itself lives on with the renderer.
        SelectObject(canvas, canvasDefaultBitmap);
        if (canvasDefaultFont) SelectObject(canvas, canvasDefaultFont);
        DeleteDC(canvas);
    }
    if (pictureDc) {
        SelectObject(pictureDc, pictureDcDefaultBitmap);
        DeleteDC(pictureDc);
    }
    if (backBuffer) DeleteObject(backBuffer);
    if (background) DeleteObject(background);
    canvas = nullptr;
    canvasDefaultFont = nullptr;
    pictureDc = nullptr;
    backBuffer = nullptr;
    background = nullptr;
    composed = false;
}

bool StatusRenderer::setPortOpen(std::int32_t value) {
    if (value == portOpen) return false;
    portOpen = value;
    return true;
}

void StatusRenderer::setFix(const GpsFix* fix) { setFix(fix, nullptr); }

void StatusRenderer::setFix(const GpsFix* fix, const FixSource* owner) {
    this->fix = fix;
    fixOwner = owner;
}

void StatusRenderer::render(ChangedArea* changed) {
    if (changed) changed->count = 0;
    if (!canvas) return;
    const bool withFix = portOpen && fix;
    SYSTEMTIME local = {};
    if (withFix) {
        // The copy is taken first and is all that is drawn from, so no lock is held while
        // drawing and the reader thread is kept waiting for no more than the copy.
        if (fixOwner)
            fixOwner->copyFix(*fix, &snapshot);
        else
            snapshot = *fix;
        local = localTimeOf(snapshot.utc);
    }
    if (showsAlready(withFix, local)) return;

    if (withFix) {
        DeviceTextMeasure measure(canvas, fontMetrics);
        layoutStatusView(snapshot, local, measure, &layout);
    }
    // Only a view of a record that follows one of a record is redrawn in part; the part is
    // found from boxes measured with the view's font, which the font's own measures must
    // cover (as they must for the runs).
    ChangedArea area;
    const bool inPart = composed && withFix && composedWithFix && fontMetrics.usable &&
                        findChangedArea(shownLayout, layout, fontMetrics, &area);
    if (!inPart) area = {};
    if (!inPart || area.count > 0) compose(withFix, inPart ? &area : nullptr);
    if (!inPart) area.add({0, 0, bufferSize.cx, bufferSize.cy});

    if (withFix) {
        std::memcpy(&shownLayout, &layout, sizeof layout);
        std::memcpy(&composedFix, &snapshot, sizeof snapshot);
        composedTime = local;
    }
    composedWithFix = withFix;
    composed = true;
    if (changed) *changed = area;
}

// Byte for byte: a record that compares equal shows the same view. (Padding can only make
// two equal records look different, which costs one composition more, never a stale view.)
bool StatusRenderer::showsAlready(bool withFix, const SYSTEMTIME& local) const {
    if (!composed || withFix != composedWithFix) return false;
    if (!withFix) return true;
    return sameShownTime(local, composedTime) &&
           std::memcmp(&snapshot, &composedFix, sizeof snapshot) == 0;
}

// The whole view, or (with `area`) the view clipped to the area, with only the steps drawn
// that reach into it, in the same order.
void StatusRenderer::compose(bool withFix, const ChangedArea* area) {
    if (area) {
        redrawing = area;
        redrawRegion = regionOf(*area);
        SelectClipRgn(canvas, redrawRegion);
    }
    RECT client = {};
    GetClientRect(window, &client);
    FillRect(canvas, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (pictureDc)
        BitBlt(canvas, 0, 0, pictureSize.cx, pictureSize.cy, pictureDc, 0, 0, SRCCOPY);
    if (withFix) drawLayout();
    if (area) {
        SelectClipRgn(canvas, nullptr);
        DeleteObject(redrawRegion);
        redrawRegion = nullptr;
        redrawing = nullptr;
    }
}

bool StatusRenderer::reaches(const ViewRect& box) const {
    return !redrawing || redrawing->touches(box);
}

bool StatusRenderer::dotReaches(const SatelliteMark& mark) const {
    ViewRect box;
    // A box that cannot be bounded never comes to a part composition; drawn, to be sure.
    return !redrawing || !dotBox(mark, fontMetrics, &box) || redrawing->touches(box);
}

// A run paints only inside its rectangles, which lie side by side on one band.
bool StatusRenderer::runReaches(const TextRun& run) const {
    if (!redrawing || run.clipCount == 0) return true;
    const ViewRect band = {run.clips[0].left, run.clips[0].top,
                           run.clips[run.clipCount - 1].right, run.clips[0].bottom};
    return redrawing->touches(band);
}

void StatusRenderer::drawLayout() {
    if (planTextRuns(layout, fontMetrics, &runs)) {
        drawInRuns();
        return;
    }
    for (const ViewText& field : layout.fields)
        if (reaches(fieldBox(field))) drawViewText(canvas, field, DT_LEFT | DT_TOP);
    for (int i = 0; i < layout.markCount; ++i) drawMark(layout.marks[i]);
}

void StatusRenderer::drawDot(const SatelliteMark& mark) {
    HGDIOBJ previousBrush = SelectObject(canvas, mark.used ? usedDotBrush : unusedDotBrush);
    Ellipse(canvas, mark.dot.left, mark.dot.top, mark.dot.right, mark.dot.bottom);
    SelectObject(canvas, previousBrush);
}

void StatusRenderer::drawBar(const SatelliteMark& mark) {
    RECT bar = toRect(mark.bar);
    if (mark.used) {
        FillRect(canvas, &bar, usedBarBrush);
        return;
    }
    FillRect(canvas, &bar, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ previousPen = SelectObject(canvas, unusedBarPen);
    const POINT outline[] = {{bar.left, bar.top},
                             {bar.left, bar.bottom},
                             {bar.right, bar.bottom},
                             {bar.right, bar.top},
                             {bar.left, bar.top}};
    Polyline(canvas, outline, 5);
    SelectObject(canvas, previousPen);
}

// The same picture as drawLayout's one text at a time (planTextRuns proves it), in the order
// of the plan.
void StatusRenderer::drawInRuns() {
    const COLORREF black = colourRef(kBlack), white = colourRef(kWhite);
    SetTextColor(canvas, black);
    for (int i = 0; i < runs.fieldRunCount; ++i) drawRun(runs.fieldRuns[i]);

    SetTextColor(canvas, white);
    for (int m = 0; m < layout.markCount; ++m) {
        const SatelliteMark& mark = layout.marks[m];
        if (!dotReaches(mark)) continue;
        drawDot(mark);
        TCHAR number[2];
        for (int i = 0; i < mark.numberLength; ++i) number[i] = static_cast<TCHAR>(mark.label.text[i]);
        ExtTextOut(canvas, mark.numberOrigin.x, mark.numberOrigin.y, 0, nullptr, number,
                   static_cast<UINT>(mark.numberLength), runs.numbers[m].values);
    }
    for (int m = 0; m < layout.markCount; ++m)
        if (layout.marks[m].hasBar && reaches(barBox(layout.marks[m]))) drawBar(layout.marks[m]);

    SetTextColor(canvas, black);
    for (int i = 0; i < runs.labelRunCount; ++i) drawRun(runs.labelRuns[i]);
    SetTextColor(canvas, white);
    for (int i = 0; i < runs.usedSnrRunCount; ++i) drawRun(runs.usedSnrRuns[i]);
    SetTextColor(canvas, black);
    for (int i = 0; i < runs.unusedSnrRunCount; ++i) drawRun(runs.unusedSnrRuns[i]);
}

void StatusRenderer::drawRun(const TextRun& run) {
    if (runReaches(run)) ::drawRun(canvas, run, redrawRegion);
}

void StatusRenderer::drawMark(const SatelliteMark& mark) {
    HDC dc = canvas;
    COLORREF previousColour = GetTextColor(dc);
    if (dotReaches(mark)) {
        SetTextColor(dc, colourRef(kWhite));
        drawDot(mark);
        TCHAR number[kViewTextCapacity];
        int n = toWindowText(mark.label.text, mark.numberLength, number, kViewTextCapacity);
        ExtTextOut(dc, mark.numberOrigin.x, mark.numberOrigin.y, 0, nullptr, number,
                   static_cast<UINT>(n), nullptr);
        SetTextColor(dc, previousColour);
    }

    if (reaches(labelBox(mark))) drawViewText(dc, mark.label, DT_LEFT | DT_TOP);

    if (!mark.hasBar) return;
    if (reaches(barBox(mark))) drawBar(mark);
    if (!reaches(snrBox(mark))) return;
    SetTextColor(dc, colourRef(mark.used ? kWhite : kBlack));
    drawViewText(dc, mark.snr, DT_CENTER | DT_TOP);
    SetTextColor(dc, previousColour);
}

void StatusRenderer::present(HDC target) {
    if (!canvas) return;
    BitBlt(target, 0, 0, bufferSize.cx, bufferSize.cy, canvas, 0, 0, SRCCOPY);
}

void StatusRenderer::present(HDC target, const RECT& area) {
    if (!canvas) return;
    RECT part = {};
    const RECT buffer = {0, 0, bufferSize.cx, bufferSize.cy};
    if (!IntersectRect(&part, &area, &buffer)) return;
    BitBlt(target, part.left, part.top, part.right - part.left, part.bottom - part.top, canvas,
           part.left, part.top, SRCCOPY);
}

HRGN regionOf(const ChangedArea& area) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < area.count; ++i) {
        const ViewRect& r = area.rects[i];
        SetRectRgn(part, r.left, r.top, r.right, r.bottom);
        CombineRgn(region, region, part, RGN_OR);
    }
    DeleteObject(part);
    return region;
}

SYSTEMTIME localTimeOf(const SYSTEMTIME& utc) {
    SYSTEMTIME shown;
    GetLocalTime(&shown);
    FILETIME utcFile, localFile;
    SYSTEMTIME converted;
    if (SystemTimeToFileTime(&utc, &utcFile) && FileTimeToLocalFileTime(&utcFile, &localFile) &&
        FileTimeToSystemTime(&localFile, &converted))
        shown = converted;
    return shown;
}
