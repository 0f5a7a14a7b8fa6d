// Real windows around the setup panel and the scan dialog for their Windows tests: a frame
// that records what is posted to it, and watchers on helper threads that see the modal
// windows (the message box, the scan dialog) the UI thread is running and act on them.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/win/win_ui.h"

namespace setupui {

using winui::classOf;
using winui::nowMs;

using winui::comboSelection;
using winui::listLines;
using winui::textOf;

// A combo box's lines, each character cut to 8 bits (the tests show ASCII only).
std::vector<std::string> comboLines(HWND combo);

// Records every window the calling thread creates while it exists, as asked for (the
// CREATESTRUCT a CBT hook sees): controls may change their own styles and sizes afterwards.
struct Creation {
    HWND window;
    HWND parent;
    std::string className;
    std::string text;
    DWORD style;
    int id;
    int x, y, width, height;
};
class CreationRecorder {
public:
    CreationRecorder();
    ~CreationRecorder();
    CreationRecorder(const CreationRecorder&) = delete;
    CreationRecorder& operator=(const CreationRecorder&) = delete;
    std::vector<Creation> created;

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK handle = nullptr;
};

// A top-level window standing in for the main frame. It counts the WM_GPS_OPENED and
// WM_GPS_CLOSED posted to it, in order.
class Frame {
public:
    explicit Frame(bool shown = false);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    HWND window() const { return window_; }
    std::vector<UINT> notices;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
};

// On a thread of its own: waits until a top-level dialog ("#32770") titled `title` belongs to
// the UI thread `uiThread`, then calls `act` with it every `everyMs` until `act` returns true
// or `timeoutMs` passes (then it ends the dialog with IDOK, so that a failing test does not
// hang in the dialog). `act` runs on the watcher thread and reaches the dialog by sends and
// posts only.
class DialogWatcher {
public:
    DialogWatcher(DWORD uiThread, std::string title, std::function<bool(HWND)> act,
                  DWORD timeoutMs = 60000, DWORD everyMs = 20);
    ~DialogWatcher();
    // Waits for the watcher to finish; true when `act` returned true.
    bool finish();
    // The dialog it found, or null.
    HWND dialog() const { return found.load(); }

private:
    std::atomic<HWND> found{nullptr};
    std::atomic<bool> succeeded{false};
    std::atomic<bool> stop{false};
    std::thread thread;
};

// The text of the message box's message (the static control a message box shows it in).
std::string messageBoxText(HWND box);

// The colour of a pixel of a shown window's client area, as painted.
COLORREF pixelAt(HWND window, int x, int y);

}  // namespace setupui
