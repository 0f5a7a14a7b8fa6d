// The floor: the bare loop plus the least window-system work that the programs' announcements
// of fixes bring, with nothing decoded, logged, composed or drawn. At each point the program
// announces (the desktop after each RMC; Pocket PC at the last GSV of a cycle and at the RMC,
// GGA and GSA after it) the reader posts one message to a window of the main thread, unless
// one is still on its way, as the engine relays a fix. The window takes it as the status view
// takes an update: on Pocket PC it signals user activity; and once a cycle, for the relay that
// brings the cycle's RMC (the time the view shows changes every cycle), it invalidates the
// time text's box without erasing, and its paint begins and ends painting. What a program
// spends beyond this floor is its own work; the floor is the window system's price.
#include <atomic>
#include <string>

#include "base/variant.h"
#include "bench/programs/passes.h"
#include "bench/programs/port_reading.h"
#include "bench/programs/run_folder.h"
#include "celayer/win/platform.h"

namespace programbench {

namespace {

constexpr UINT kFloorAnnounce = WM_APP + 1;
constexpr RECT kFloorTimeBox = {8, 8, 120, 24};
std::atomic<bool> floorRelayPosted{false};
std::atomic<bool> floorRmcRelayed{false};

LRESULT CALLBACK floorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kFloorAnnounce:
            floorRelayPosted.store(false);
            platform::signalUserActivity();
            if (floorRmcRelayed.exchange(false)) InvalidateRect(window, &kFloorTimeBox, FALSE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

// Where the programs announce, told from the sentence's head alone (the simulator sends whole
// cycles in the usual order, GGA, GSA, GSV messages, RMC).
class FloorAnnouncer {
public:
    bool lineEnds(const std::string& line) {
        const std::string type = line.size() >= 6 ? line.substr(3, 3) : "";
        if constexpr (!kPocketPc) return type == "RMC";
        if (type == "GSV") {
            // $GPGSV,<total>,<number>,...
            const std::size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
            if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return false;
            cycleComplete = line.substr(a + 1, b - a - 1) == line.substr(b + 1, c - b - 1);
            return cycleComplete;
        }
        return cycleComplete && (type == "RMC" || type == "GGA" || type == "GSA");
    }

private:
    bool cycleComplete = false;
};

struct FloorReader {
    HANDLE port;
    HWND window;
    double seconds;
    std::atomic<bool> stop{false};
    ReadCounts counts;
    long bytes = 0, lines = 0;
    std::atomic<long> announced{0};
};

DWORD WINAPI floorReader(void* context) {
    auto& reader = *static_cast<FloorReader*>(context);
    FloorAnnouncer announcer;
    std::string line;
    readUntilStopped(reader.port, reader.stop, reader.counts, [&](char byte) {
        if (byte != '\n') {
            if (line.size() < 200) line += byte;
            return;
        }
        if (announcer.lineEnds(line)) {
            ++reader.announced;
            if (line.compare(3, 3, "RMC") == 0) floorRmcRelayed.store(true);
            if (!floorRelayPosted.exchange(true) && !PostMessage(reader.window, kFloorAnnounce, 0, 0))
                floorRelayPosted.store(false);
        }
        line.clear();
    });
    return 0;
}

// The floor's passes beside its reader and window; at the end it stops the reader and closes
// the window.
DWORD WINAPI floorPasses(void* context) {
    auto& reader = *static_cast<FloorReader*>(context);
    HANDLE thread = CreateThread(nullptr, 0, floorReader, &reader, 0, nullptr);
    markThePasses(reader.seconds, reader.counts, reader.bytes, reader.lines);
    stopReading(reader.port, reader.stop, thread);
    PostMessage(reader.window, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

int runFloor(const std::string& port, long rate, double seconds) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = floorProcedure;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "OrbiskBenchFloor";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA(windowClass.lpszClassName, "floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                240, 320, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        fail("cannot create the floor's window");
        return 1;
    }
    SetForegroundWindow(window);
    SetFocus(window);
    movePointerAway();
    FloorReader reader;
    reader.port = openPortAsThePrograms(port, rate);
    reader.window = window;
    reader.seconds = seconds;
    if (reader.port == INVALID_HANDLE_VALUE) {
        fail("cannot open the port");
        return 1;
    }
    writeMarker("started");
    HANDLE thread = CreateThread(nullptr, 0, floorPasses, &reader, 0, nullptr);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_CLOSE && message.hwnd == window) break;
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    platform::closeDevice(reader.port);
    writeReadResult(reader.bytes, reader.lines, "announced=" + std::to_string(reader.announced.load()) + "\n");
    DestroyWindow(window);
    return 0;
}

}  // namespace programbench
