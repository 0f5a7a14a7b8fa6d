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

// The computer's clock and zone, as the system keeps them.
class SystemClock final : public LocalClock {
public:
    SYSTEMTIME now() const override {
        SYSTEMTIME local;
        GetLocalTime(&local);
        return local;
    }
    bool toLocal(const SYSTEMTIME& utc, SYSTEMTIME* local) const override {
        FILETIME utcFile, localFile;
        return SystemTimeToFileTime(&utc, &utcFile) &&
               FileTimeToLocalFileTime(&utcFile, &localFile) &&
               FileTimeToSystemTime(&localFile, local);
    }
};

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
    picture = LoadBitmap(instance, MAKEINTRESOURCE(kStatusBackgroundBitmap));

    RECT bounds = {};
    if (!GetWindowRect(window, &bounds)) return false;
    HDC dc = GetDC(window);
    if (!dc) return false;
    bufferSize = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    buffer = CreateCompatibleBitmap(dc, bufferSize.cx, bufferSize.cy);
    if (buffer) canvas = CreateCompatibleDC(dc);
    if (picture) pictureDc = CreateCompatibleDC(dc);
    ReleaseDC(window, dc);

    if (pictureDc) {
        BITMAP size = {};
        GetObject(picture, sizeof size, &size);
        pictureSize = {size.bmWidth, size.bmHeight};
        pictureDcDefaultBitmap = SelectObject(pictureDc, picture);
    }
    if (!canvas) {
        detach();
        return false;
    }
    canvasDefaultBitmap = SelectObject(canvas, buffer);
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
    if (buffer) DeleteObject(buffer);
    if (picture) DeleteObject(picture);
    canvas = nullptr;
    canvasDefaultFont = nullptr;
    pictureDc = nullptr;
    buffer = nullptr;
    picture = nullptr;
    composer.forget();
}

bool StatusRenderer::setPortOpen(std::int32_t value) {
    if (value == openState) return false;
    openState = value;
    return true;
}

void StatusRenderer::setFix(const GpsFix* fix) { setFix(fix, nullptr); }

void StatusRenderer::setFix(const GpsFix* fix, const FixSource* owner) {
    boundFix = fix;
    fixOwner = owner;
}

void StatusRenderer::render(ChangedArea* changed) {
    if (changed) changed->count = 0;
    if (!canvas) return;
    const GpsFix* record = nullptr;
    if (openState && boundFix) {
        // The copy is taken first and is all that is drawn from, so no lock is held while
        // drawing and the reader thread is kept waiting for no more than the copy.
        if (fixOwner)
            fixOwner->copyFix(*boundFix, &snapshot);
        else
            snapshot = *boundFix;
        record = &snapshot;
    }
    DeviceTextMeasure measure(canvas, fontMetrics);
    ChangedArea area;
    switch (composer.plan(record, SystemClock(), measure, fontMetrics, &area)) {
        case Composition::kNothing:
            return;
        case Composition::kInPart:
            compose(&area);
            break;
        case Composition::kWhole:
            compose(nullptr);
            area.add({0, 0, bufferSize.cx, bufferSize.cy});
            break;
    }
    if (changed) *changed = area;
}

// The whole view, or (with `area`) the view clipped to the area, with only the steps drawn
// that reach into it, in the same order.
void StatusRenderer::compose(const ChangedArea* area) {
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
    if (composer.showsRecord()) drawLayout(composer.layout());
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

// The one executor of the view. Its texts go in runs where planTextRuns proves that the runs,
// and the order they take (fields; every dot with its number; every bar; labels; the signal
// figures of used satellites, then of the others), leave the very pixels of the texts drawn
// one at a time. Elsewhere (odd input, a font whose measures are not usable) each text is
// drawn on its own and each satellite's steps together, in the view's own order.
void StatusRenderer::drawLayout(const StatusLayout& view) {
    const bool inRuns = planTextRuns(view, fontMetrics, &runs);
    const COLORREF black = colourRef(kBlack), white = colourRef(kWhite);
    SetTextColor(canvas, black);
    if (inRuns) {
        drawRuns(runs.fieldRuns, runs.fieldRunCount);
    } else {
        for (const ViewText& field : view.fields)
            if (reaches(fieldBox(field))) drawViewText(canvas, field, DT_LEFT | DT_TOP);
    }

    SetTextColor(canvas, white);
    for (int m = 0; m < view.markCount; ++m) {
        const SatelliteMark& mark = view.marks[m];
        if (dotReaches(mark)) drawDotAndNumber(mark, inRuns ? &runs.numbers[m] : nullptr);
        if (!inRuns) drawLabelAndBar(mark);
    }
    if (!inRuns) return;

    for (int m = 0; m < view.markCount; ++m)
        if (view.marks[m].hasBar && reaches(barBox(view.marks[m]))) drawBar(view.marks[m]);
    SetTextColor(canvas, black);
    drawRuns(runs.labelRuns, runs.labelRunCount);
    SetTextColor(canvas, white);
    drawRuns(runs.usedSnrRuns, runs.usedSnrRunCount);
    SetTextColor(canvas, black);
    drawRuns(runs.unusedSnrRuns, runs.unusedSnrRunCount);
}

// In the text colour set (white). With the advances of a run plan the number's characters
// are run characters, ASCII: the same code units in both character widths.
void StatusRenderer::drawDotAndNumber(const SatelliteMark& mark, const NumberAdvances* advances) {
    drawDot(mark);
    TCHAR number[kViewTextCapacity];
    int length = mark.numberLength;
    if (advances) {
        for (int i = 0; i < length; ++i) number[i] = static_cast<TCHAR>(mark.label.text[i]);
    } else {
        length = toWindowText(mark.label.text, mark.numberLength, number, kViewTextCapacity);
    }
    ExtTextOut(canvas, mark.numberOrigin.x, mark.numberOrigin.y, 0, nullptr, number,
               static_cast<UINT>(length), advances ? advances->values : nullptr);
}

// The rest of one satellite's steps, drawn the plain way; leaves the text colour white, as
// the dots want it.
void StatusRenderer::drawLabelAndBar(const SatelliteMark& mark) {
    SetTextColor(canvas, colourRef(kBlack));
    if (reaches(labelBox(mark))) drawViewText(canvas, mark.label, DT_LEFT | DT_TOP);
    if (mark.hasBar) {
        if (reaches(barBox(mark))) drawBar(mark);
        if (reaches(snrBox(mark))) {
            SetTextColor(canvas, colourRef(mark.used ? kWhite : kBlack));
            drawViewText(canvas, mark.snr, DT_CENTER | DT_TOP);
        }
    }
    SetTextColor(canvas, colourRef(kWhite));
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

void StatusRenderer::drawRuns(const TextRun* textRuns, int count) {
    for (int i = 0; i < count; ++i)
        if (runReaches(textRuns[i])) ::drawRun(canvas, textRuns[i], redrawRegion);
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

SYSTEMTIME localTimeOf(const SYSTEMTIME& utc) { return shownLocalTime(utc, SystemClock()); }
