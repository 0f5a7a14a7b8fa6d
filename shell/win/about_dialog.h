// The modal About box: the program icon from its template, and the product, build,
// copyright, maker and rights lines with a rule under the header, drawn by the dialog.
#pragma once

#include <windows.h>

#include "shell/win/window_base.h"

class AboutDialog : public DialogBase {
public:
    AboutDialog() = default;
    ~AboutDialog() override = default;

    // Run with runModal(kAboutDialogTemplate, frame). Desktop ends with 0 on OK and on Esc;
    // Pocket PC fills the screen and ends with 1 on the shell's Done button only.
    INT_PTR handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Draws the lines and the rule on `dc`. Each call makes and deletes its own fonts and
    // leaves the context's font and background mode as it found them.
    void paint(HDC dc);

private:
    INT_PTR onInitDialog();
    INT_PTR onCommand(int id);
    void onPaint();
};

// The drawn lines, in client pixels, and the rule under the header.
struct AboutLine {
    const TCHAR* text;
    RECT rect;
};
inline constexpr int kAboutLineCount = 8;
extern const AboutLine kAboutLines[kAboutLineCount];  // line 0 is the header
inline constexpr RECT kAboutRule = {0, 60, 240, 61};  // drawn one pixel high below its bottom
