#include "shell/win/about_dialog.h"

#include "base/variant.h"
#include "celayer/win/platform.h"
#include "celayer/win/pocket_look.h"
#include "shell/win/gdi_text.h"

// The version and the build come from the build (the top CMakeLists.txt), which names the
// release after them too.
const AboutLine kAboutLines[kAboutLineCount] = {
    {TEXT("Orbisk V" ORBISK_VERSION_TEXT " "), {60, 10, 240, 35}},
    {TEXT("(Build " ORBISK_BUILD_TEXT ")"), {60, 35, 240, 55}},
    // Two empty lines keep their places: one near the foot of the desktop box, one above
    // the copyright.
    {TEXT(""), {20, 225, 100, 240}},
    {TEXT(""), {20, 65, 240, 80}},
    // Short lines: the desktop box is little more than 200 pixels wide, and Pocket PC draws
    // them in its wide system font.
    {TEXT("Copyright (c) 2026"), {20, 80, 240, 95}},
    {TEXT("the Orbisk developers"), {20, 95, 240, 110}},
    {TEXT("Licensed under the"), {20, 110, 240, 125}},
    {TEXT("BSD 2-Clause licence"), {20, 125, 240, 140}},
};

namespace {

void drawLine(HDC dc, const AboutLine& line) {
    RECT rect = line.rect;
    DrawText(dc, line.text, -1, &rect, DT_SINGLELINE | DT_LEFT);
}

// Uses only the bottom of kAboutRule. FillRect leaves out the lower edge, so with a bottom of 61
// the rectangle runs from 61 to 62 and fills the single pixel row 61.
void drawRule(HDC dc) {
    RECT rule = {kAboutRule.left, kAboutRule.bottom, kAboutRule.right, kAboutRule.bottom + 1};
    FillRect(dc, &rule, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace

INT_PTR AboutDialog::handleMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return onInitDialog();
        case WM_PAINT:
            onPaint();
            // Zero tells the dialog manager the message was not handled, but EndPaint has already
            // validated the area, so it is not painted again.
            return 0;
        case WM_COMMAND:
            return onCommand(LOWORD(wParam));
        default:
            return 0;
    }
}

INT_PTR AboutDialog::onInitDialog() {
    platform::initShellDialog(window, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN);
    return 1;  // the dialog manager sets the default focus
}

INT_PTR AboutDialog::onCommand(int id) {
    if constexpr (kPocketPc) {
        // Only Done (IDOK) ends the full-screen box.
        if (id != IDOK) return 0;
        EndDialog(window, 1);
        return 1;
    } else {
        if (id == IDOK || id == IDCANCEL) EndDialog(window, 0);
        return 0;
    }
}

void AboutDialog::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    paint(dc);
    EndPaint(window, &ps);
}

void AboutDialog::paint(HDC dc) {
    if constexpr (kPocketPc) {
        bool created;
        HFONT header = createSystemHeaderFont(dc, created);
        HGDIOBJ previous = SelectObject(dc, header);
        drawLine(dc, kAboutLines[0]);
        SelectObject(dc, previous);
        // Deleted only when `created` says the font was made for this call, and only after the
        // previous font is back in the context.
        if (created) DeleteObject(header);
        for (int i = 1; i < kAboutLineCount; ++i) drawLine(dc, kAboutLines[i]);
        drawRule(dc);
    } else {
        int previousMode = SetBkMode(dc, TRANSPARENT);
        HFONT header = createFont(dc, 14, false);
        // If the font could not be made, the text is drawn in the context's current font and there
        // is nothing to put back or delete.
        HGDIOBJ previous = header ? SelectObject(dc, header) : nullptr;
        drawLine(dc, kAboutLines[0]);
        if (header) {
            SelectObject(dc, previous);
            DeleteObject(header);
        }
        HFONT lines = createFont(dc, 10, false);
        previous = lines ? SelectObject(dc, lines) : nullptr;
        for (int i = 1; i < kAboutLineCount; ++i) drawLine(dc, kAboutLines[i]);
        if (lines) {
            SelectObject(dc, previous);
            DeleteObject(lines);
        }
        drawRule(dc);
        SetBkMode(dc, previousMode);
    }
}
