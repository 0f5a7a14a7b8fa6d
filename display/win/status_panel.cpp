#include "display/win/status_panel.h"

#include "base/variant.h"
#include "celayer/win/ce_window.h"
#include "celayer/win/platform.h"
#include "display/fix_source.h"
#include "engine/gps_engine.h"
#include "shell/resource_ids.h"
#include "shell/win/gdi_text.h"
#include "shell/win/module_values.h"

namespace {

// The engine's record as the view takes it: from whichever engine the program holds, copied
// under the lock of the engine's port.
class EngineFixSource final : public FixSource {
public:
    std::int32_t isOpen() const override { return theEngine ? theEngine->isOpen() : 0; }
    const GpsFix* currentFix() const override {
        return theEngine ? theEngine->currentFix() : nullptr;
    }
    void copyFix(const GpsFix& record, GpsFix* copy) const override {
        if (theEngine) theEngine->copyFix(record, copy);
    }
};

const EngineFixSource engineFix;

}  // namespace

bool StatusPanel::create(HINSTANCE instance, HWND parent, const RECT& rect) {
    if (window) return true;
    theInstance = instance;
    registerPanelClass(instance, kStatusClassName);
    // On the desktop a child of the frame, on Pocket PC a page of the tab control.
    CreateWindowEx(0, kStatusClassName, kStatusWindowName,
                   ceWindowStyle(platform::kPanelStyle, parent),
                   rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                   nullptr, instance, this);
    return window != nullptr;
}

void StatusPanel::activate(std::int32_t flagOrShowCommand) {
    if constexpr (kPocketPc) ShowWindow(window, flagOrShowCommand);
    if (flagOrShowCommand) {
        renderer.attach(theInstance, window);
        bind();
    } else {
        deactivate();
    }
}

LRESULT StatusPanel::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            renderer.attach(theInstance, hwnd);
            bind();
            return 0;
        case WM_DESTROY:
            deactivate();
            PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            onPaint();
            return 0;
        case WM_ERASEBKGND:
            // Every paint covers what it repaints from the back buffer.
            return 0;
        case WM_COMMAND:
            return 0;
        case WM_GPS_UPDATE:
            onUpdate();
            // Nobody reads the result; the default procedure keeps its say as for any message.
            return DefWindowProc(hwnd, message, wParam, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void StatusPanel::bind() {
    if (!theEngine) {
        renderer.setPortOpen(0);
        renderer.setFix(nullptr);
        return;
    }
    // Refused when the registry is full or the panel is registered already; either way the
    // binding below still follows the engine.
    theEngine->addListener(window);
    followEngine();
}

// The closed report was composed while the port still held its last fix, and only the boxes
// it changed were invalidated; without a back buffer those would now be painted bare beside
// the rest of the old view. An inactive panel shows the bare picture, all of it.
void StatusPanel::deactivate() {
    const bool wasAttached = renderer.backBuffer() != nullptr;
    renderer.detach();
    renderer.setPortOpen(0);
    renderer.setFix(nullptr);
    if (theEngine) theEngine->removeListener(window);
    if (wasAttached && window) InvalidateRect(window, nullptr, FALSE);
}

// The reader thread decodes into the engine's record while we draw it; the engine copies it
// for each composition under its port's lock, so a view never shows a sentence half applied.
void StatusPanel::followEngine() {
    const std::int32_t open = engineFix.isOpen();
    renderer.setPortOpen(open);
    renderer.setFix(open ? engineFix.currentFix() : nullptr, &engineFix);
}

void StatusPanel::onUpdate() {
    if (!theEngine) return;
    // Each update counts as user activity.
    platform::signalUserActivity();
    renderer.setPortOpen(engineFix.isOpen());
    renderer.setFix(engineFix.currentFix(), &engineFix);
    // An inactive panel has no view to bring up to date; it repaints the bare picture.
    if (!renderer.backBuffer()) {
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    refresh();
}

// The view is composed as soon as it changes, which is on this thread (the engine relays its
// reports here), and only what that composition changed is invalidated: from one second to
// the next a few texts and bars, not the whole window.
void StatusPanel::refresh() {
    ChangedArea changed;
    renderer.render(&changed);
    if (changed.count == 0) return;
    // One region for all: each invalidation is a round trip to the window system.
    HRGN region = regionOf(changed);
    InvalidateRgn(window, region, FALSE);
    DeleteObject(region);
}

void StatusPanel::dropStaleFix() {
    if (!renderer.fix() || renderer.fix() == engineFix.currentFix()) return;
    renderer.setPortOpen(0);
    renderer.setFix(nullptr);
}

void StatusPanel::onPaint() {
    // Normally the frame unbinds the panel before the port goes; but a paint can come first
    // (a modal loop run between the port's end and that notice, for one), and it must not
    // read a record that is gone.
    dropStaleFix();
    // Whatever the view shows by now (a record that changed since the last update, a new
    // attach) is composed first, and what that changed joins the area this paint covers.
    if (renderer.backBuffer()) refresh();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (renderer.backBuffer()) {
        renderer.present(dc, ps.rcPaint);
    } else {
        paintBareBackground(dc);
    }
    EndPaint(window, &ps);
}

// An inactive panel (between closing and reopening the receiver) has no back buffer. It
// shows the bare picture rather than whatever was left on the screen, since the background
// is never erased.
void StatusPanel::paintBareBackground(HDC dc) {
    RECT client = {};
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBITMAP picture = LoadBitmap(theInstance, MAKEINTRESOURCE(kStatusBackgroundBitmap));
    if (!picture) return;
    drawBitmapAt(dc, picture);
    DeleteObject(picture);
}
