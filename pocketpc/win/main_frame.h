// The Pocket PC program's one top-level window: the setup and status panels as the two pages
// of a tab control with its tabs at the bottom, the shell's menu bar with its Tools menu, and
// the single GPS engine for the life of the window.
#pragma once

#include <windows.h>

#include "display/win/status_panel.h"
#include "pocketpc/win/tab_control.h"
#include "setup/win/setup_panel.h"
#include "shell/win/first_copy.h"
#include "shell/win/window_base.h"

class MainFrame : public WindowBase {
public:
    MainFrame() = default;
    // Destroys a window still left (the program's own end destroys it first).
    ~MainFrame() override;

    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    // Makes and shows the frame; false when a copy of the program runs already (which is then
    // brought forward) or the window could not be made.
    bool initInstance(HINSTANCE instance, LPWSTR commandLine, int showCommand);
    // Whether the shell made the menu bar described by resource `menuBarId`.
    bool createMenuBar(int menuBarId);

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    TabControl tabs;
    SetupPanel setupPanel;
    StatusPanel statusPanel;

private:
    // Held from before the window is made until after it is gone.
    FirstCopyClaim firstCopy;

    LRESULT onCreate();
    void onDestroy();
    LRESULT onNotify(WPARAM controlId, const NMHDR* header);
    void onCommand(int id);
    void onPaint();
    void onSettingChange(WPARAM setting, LPARAM detail);
};

// The program: runs the frame's message loop and returns the exit code.
int runPocketProgram(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                     int showCommand);
