// The window that shows the status view. It owns the renderer, binds it to the engine's fix
// and listens to the engine, so that every WM_GPS_UPDATE brings it up to date with the newest
// data, repainting what changed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "display/win/status_renderer.h"
#include "shell/win/window_base.h"

inline constexpr const TCHAR* kStatusClassName = TEXT("GpsStausWndClass");
inline constexpr const TCHAR* kStatusWindowName = TEXT("GpsStausWnd");

class StatusPanel : public WindowBase {
public:
    StatusPanel() = default;
    ~StatusPanel() override = default;

    StatusPanel(const StatusPanel&) = delete;
    StatusPanel& operator=(const StatusPanel&) = delete;

    // Creates the panel window at `rect` (parent's client pixels) under `parent`: a child on
    // the desktop, a page of the tab control on Pocket PC. Does nothing (true) when the window
    // exists already.
    bool create(HINSTANCE instance, HWND parent, const RECT& rect);

    // Desktop: a flag, 1 to activate and 0 to deactivate. Pocket PC: a show command
    // (SW_SHOWNORMAL or SW_HIDE), given to ShowWindow first. Active means the renderer is
    // attached and bound, and the panel is one of the engine's listeners.
    void activate(std::int32_t flagOrShowCommand);

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    StatusRenderer renderer;

private:
    // Registers with the engine and binds the renderer to its fix; unbound without an engine.
    void bind();
    // Detaches and unbinds the renderer and leaves the engine's listeners.
    void deactivate();
    // Follows the engine's open state and fix.
    void followEngine();
    void onUpdate();
    // Brings the renderer's view up to date and invalidates what that changed.
    void refresh();
    void onPaint();
    void paintBareBackground(HDC dc);
    // The renderer's record belongs to the engine's port; drop it when that port is gone.
    void dropStaleFix();
};
