// How long one status view repaint takes, under Wine on the test bed: a shown 240 x 260
// window, a full fix with twelve satellites, frames timed one by one.
//
//   composition   the fix changes before every frame, as a receiver's does from one second
//                 to the next (time, speed, signals), so each one composes the view where it
//                 changed and copies what changed to the window, as the status panel does
//                 (render + present of the changed rectangles)
//   whole view    the port closes and opens again before every frame, so each one composes
//                 the whole view (the bare picture one frame, the fix's view the next) and
//                 copies it to the window (render + present)
//   unchanged     the same fix every frame (render + present)
//   ... spaced    composition and whole view again, a frame every 33 ms as at 115200 bit/s
//                 (300 frames, one round): each frame then finds caches cold, as in the
//                 running program
//   paint cycle   InvalidateRect and UpdateWindow on a status panel with nothing bound (it
//                 shows the bare picture): the window system's own share of a repaint
//
// Each is run in rounds of 2000 frames; the line gives the median frame of each round and
// the median of those medians. The checksum is of one composed view of a fixed fix, so two
// builds can be compared for identical pictures.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/variant.h"
#include "display/win/status_panel.h"
#include "display/win/status_renderer.h"
#include "shell/win/module_values.h"
#include "tests/display/fix_fixture.h"
#include "tests/support/win/dib_section.h"

namespace {

constexpr int kRounds = 5;
constexpr int kFramesPerRound = 2000;
constexpr int kWidth = 240, kHeight = 260;

// The fixture's fix with every text field set, its time, and twelve satellites across the
// sky, two in three of them used.
GpsFix benchFix() {
    GpsFix fix = fixWithFields();
    fix.utc = {2004, 11, 0, 19, 12, 34, 56, 0};
    fix.course = 217;
    fix.speedKnots = 31.5;
    fix.altitude = 42.7;
    fix.satellitesInView = kSatelliteSlots;
    for (int i = 0; i < kSatelliteSlots; ++i) {
        fix.satellites[i] = {i * 9 + 1, 5 + 7 * i, 30 * i, 20 + 2 * i};
        if (i % 3 != 2) fix.usedPrn[i] = static_cast<std::uint8_t>(i * 9 + 1);
    }
    return fix;
}

// A change a receiver makes from one second to the next: the time, the speed, the signals.
void advance(GpsFix& fix, int frame) {
    fix.utc.wSecond = static_cast<WORD>(frame % 60);
    fix.speedKnots = 31.5 + (frame % 7) * 0.3;
    for (int i = 0; i < kSatelliteSlots; ++i) fix.satellites[i].snr = 20 + (frame + 3 * i) % 30;
}

double ticksToMs(LONGLONG ticks) {
    static LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency);
}

LONGLONG now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

template <typename Frame>
void measure(const char* name, Frame frame) {
    for (int k = 0; k < 50; ++k) frame(k);  // warm caches and glyphs
    std::vector<double> medians;
    std::printf("%-12s", name);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> times(kFramesPerRound);
        for (int k = 0; k < kFramesPerRound; ++k) {
            LONGLONG start = now();
            frame(round * kFramesPerRound + k);
            times[static_cast<std::size_t>(k)] = ticksToMs(now() - start);
        }
        medians.push_back(median(times));
        std::printf(" %7.3f", medians.back());
    }
    std::printf("   median %.3f ms\n", median(medians));
}

// Frames 33 ms apart, as a receiver at 115200 bit/s brings them.
template <typename Prepare, typename Frame>
void measureSpaced(const char* name, Prepare prepare, Frame frame) {
    constexpr int kFrames = 300;
    std::vector<double> times(kFrames);
    for (int k = 0; k < kFrames; ++k) {
        prepare(k);
        Sleep(33);
        LONGLONG start = now();
        frame(k);
        times[static_cast<std::size_t>(k)] = ticksToMs(now() - start);
    }
    std::printf("%-20s median %.3f ms\n", name, median(times));
}

// FNV-1a over the window's pixels as the renderer presents them.
std::uint32_t checksum(StatusRenderer& renderer, HDC like) {
    winui::DibSection target(like, kWidth, kHeight);
    renderer.render();
    renderer.present(target.dc());
    GdiFlush();
    std::uint32_t hash = 2166136261u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(target.bits());
    for (int i = 0; i < kWidth * kHeight * 4; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

void pump() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
}

}  // namespace

int main() {
    HINSTANCE instance = GetModuleHandle(nullptr);
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = TEXT("RepaintBenchWndClass");
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, wc.lpszClassName, TEXT("RepaintBenchWnd"), WS_POPUP | WS_VISIBLE,
                                 0, 0, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
    pump();
    HDC windowDc = GetDC(window);

    std::printf("%s, %d rounds of %d frames, ms per frame (median of each round)\n",
                kPocketPc ? "Pocket PC" : "desktop", kRounds, kFramesPerRound);

    StatusRenderer renderer;
    if (!renderer.attach(instance, window)) {
        std::printf("cannot attach the renderer\n");
        return 1;
    }
    GpsFix fix = benchFix();
    renderer.setPortOpen(1);
    renderer.setFix(&fix);
    std::printf("checksum of the view: %08x\n", static_cast<unsigned>(checksum(renderer, windowDc)));

    auto composition = [&](int k) {
        advance(fix, k);
        ChangedArea changed;
        renderer.render(&changed);
        for (int i = 0; i < changed.count; ++i) {
            const ViewRect& r = changed.rects[i];
            renderer.present(windowDc, RECT{r.left, r.top, r.right, r.bottom});
        }
    };
    auto wholeView = [&](int k) {
        advance(fix, k / 2);
        renderer.setPortOpen(k % 2);
        renderer.render();
        renderer.present(windowDc);
    };
    measure("composition", composition);
    measure("whole view", wholeView);
    renderer.setPortOpen(1);
    measure("unchanged", [&](int) {
        renderer.render();
        renderer.present(windowDc);
    });
    measureSpaced("composition, spaced", [](int) {}, composition);
    // Timed: the frames that compose the fix's view whole; the bare one before each is not.
    measureSpaced("whole view, spaced", [&](int k) { wholeView(2 * k); },
                  [&](int k) { wholeView(2 * k + 1); });
    renderer.detach();
    ReleaseDC(window, windowDc);
    DestroyWindow(window);

    // The panel as the programs have it. Without an engine it unbinds its renderer at each
    // paint, so this times the paint message itself around an unchanged view.
    theInstance = instance;
    StatusPanel panel;
    RECT rect = {0, 0, kWidth, kHeight};
    HWND frame = CreateWindowEx(0, wc.lpszClassName, TEXT("RepaintBenchFrame"),
                                WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                instance, nullptr);
    if (!panel.create(instance, frame, rect)) {
        std::printf("cannot create the status panel\n");
        return 1;
    }
    if constexpr (kPocketPc) panel.activate(SW_SHOWNORMAL);
    pump();
    measure("paint cycle", [&](int) {
        InvalidateRect(panel.window, nullptr, FALSE);
        UpdateWindow(panel.window);
    });
    DestroyWindow(frame);
    return 0;
}
