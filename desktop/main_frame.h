// The desktop program's one top-level window: the setup panel on the left, the status panel
// on the right, a menu and two accelerators. It owns the single GPS engine for the life of its
// window and switches the status panel on and off as the receiver is opened and closed.
#pragma once

#include <windows.h>

#include "display/win/status_panel.h"
#include "setup/win/setup_panel.h"
#include "shell/win/first_copy.h"
#include "shell/win/window_base.h"

// The frame window's fixed outer size in pixels.
inline constexpr int kFrameWidth = 500;
inline constexpr int kFrameHeight = 360;
// An overlapped window with a caption (Windows adds it), a system menu and a minimize box,
// but no maximize box and no sizing border.
inline constexpr DWORD kFrameStyle = WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX;  // 0x008A0000

// The panels' columns in the frame's client area; the status panel also starts 15 pixels
// down.
inline constexpr int kSetupPanelLeft = 1;
inline constexpr int kSetupPanelRight = 241;
inline constexpr int kStatusPanelLeft = kSetupPanelLeft + 244;
inline constexpr int kStatusPanelRight = kStatusPanelLeft + 240;
inline constexpr int kStatusPanelTopOffset = 15;

class MainFrame : public WindowBase {
public:
    MainFrame() = default;
    // Destroys a window still left (the program's own end destroys it first).
    ~MainFrame() override;

    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    // Registers the class and creates and shows the window. False when a copy of the program
    // runs already (it is brought forward instead) or when the class or window cannot be made.
    bool initInstance(HINSTANCE instance, LPSTR commandLine, int showCommand);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    SetupPanel setupPanel;
    StatusPanel statusPanel;

private:
    // Held from before the window is made until after it is gone.
    FirstCopyClaim firstCopy;

    void onCreate();
    void onDestroy();
    void onCommand(int id);
    void onPaint();
};

// The program entry: one frame, its message loop, and the loop's exit code.
int runDesktopProgram(HINSTANCE instance, LPSTR commandLine, int showCommand);
