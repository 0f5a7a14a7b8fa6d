// The floor: the bare loop plus the least window-system work that the programs' announcements
// of fixes bring, with nothing decoded, logged, composed or drawn. At each point the program
// announces (by the NMEA port's own rule: the desktop after each RMC; Pocket PC at the last GSV
// of a cycle and at the RMC, GGA and GSA after it, and at the first sentence it takes) the
// reader posts one message to a window of the main thread, unless one is still on its way, as
// the engine relays a fix. The window takes it as the status view takes an update: on Pocket
// PC it signals user activity; and once a cycle, for the relay that brings the cycle's RMC (the
// time the view shows changes every cycle), it invalidates the time text's box without erasing,
// and its paint begins and ends painting. What a program spends beyond this floor is its own
// work; the floor is the window system's price.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/programs/passes.h"
#include "bench/programs/port_reading.h"
#include "bench/programs/run_folder.h"
#include "celayer/win/platform.h"
#include "nmea/gps_fix.h"
#include "nmea/nmea_decoder.h"
#include "serial/announce_rule.h"
#include "threads/win/coalesced_post.h"

namespace programbench {

namespace {

constexpr UINT kFloorAnnounce = WM_APP + 1;
constexpr RECT kFloorTimeBox = {8, 8, 120, 24};
// The engine's relay of a fix: one message on its way at a time, as the programs post it.
CoalescedPost floorRelay(kFloorAnnounce);
std::atomic<bool> floorRmcRelayed{false};

LRESULT CALLBACK floorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kFloorAnnounce:
            floorRelay.clear();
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

// Where the programs announce: the NMEA port's own rule (serial/announce_rule.h), asked of a
// decoder whose state the floor sets from each sentence's head alone, as decoding the sentence
// would set it (which sentence it is; for a GSV, its message and count), so that the floor
// decodes nothing.
class FloorAnnouncer {
public:
    // Whether the program announces the fix after this line (its text with its line end).
    bool lineEnds(const std::string& line) { return takenByHead(line) && takeAnnouncement(heads, true); }

private:
    // Whether the decoder takes the line, with the bookkeeping done that taking it does.
    bool takenByHead(const std::string& line) {
        // The decoder knows GP sentences by their whole name.
        auto named = [&](const char* head) { return line.compare(0, 7, head) == 0; };
        if (named("$GPRMC,")) {
#if ORBISK_POCKETPC
            return heads.cycleComplete == 1;
#else
            heads.sentencesSinceRmc = 0;
            return true;
#endif
        }
        const bool gsv = named("$GPGSV,");
        if (!gsv && !named("$GPGGA,") && !named("$GPGSA,")) return false;
#if !ORBISK_POCKETPC
        if (heads.sentencesSinceRmc < 255) ++heads.sentencesSinceRmc;
#endif
        if (!gsv) return true;
        // $GPGSV,<messages>,<number>,...: taken while its cycle is complete.
        const std::size_t number = line.find(',', 7);
        if (number == std::string::npos) return false;
        const long messages = std::strtol(line.c_str() + 7, nullptr, 10);
        const long which = std::strtol(line.c_str() + number + 1, nullptr, 10);
        if (which == 1) heads.cycleComplete = 0;
        if (which == messages) heads.cycleComplete = 1;
        return heads.cycleComplete == 1;
    }

    NmeaDecoder heads;  // its state only: nothing is decoded with it
};

// The same rule asked after decoding each line as the NMEA port decodes it: during the run-in
// the floor's reader asks both, and a line on which they differ stops the floor. A change to
// the decoder or to the rule that the heads no longer follow cannot leave the floor measuring
// the announcements of another program.
class ProgramAnnouncer {
public:
    bool lineEnds(const std::string& line) {
        return decoder.decode(line.c_str(), static_cast<int>(line.size()), &fix) != 0 &&
               takeAnnouncement(decoder, true);
    }

private:
    NmeaDecoder decoder;
    GpsFix fix{};
};

struct FloorReader {
    HANDLE port;
    HWND window;
    double seconds;
    std::atomic<bool> stop{false};
    // Set until the counted seconds begin.
    std::atomic<bool> runIn{true};
    ReadCounts counts;
    long bytes = 0, lines = 0;
    std::atomic<long> announced{0};
    // Lines of the run-in compared with the program's rule, and those on which they differed
    // (the first of them kept).
    long compared = 0, differing = 0;
    std::string firstDiffering;
};

DWORD WINAPI floorReader(void* context) {
    auto& reader = *static_cast<FloorReader*>(context);
    FloorAnnouncer announcer;
    ProgramAnnouncer program;
    std::string line;
    readUntilStopped(reader.port, reader.stop, reader.counts, [&](char byte) {
        // Lines cut as the NMEA port cuts them: ended by a carriage return or a line feed, which
        // they keep (a capture may end its lines with a line feed alone, and a Pocket PC decoder
        // refuses a sentence with no line end after its checksum), and only those that begin
        // with "$" (not the lone line feed after a carriage return).
        const bool ends = byte == '\r' || byte == '\n';
        if (line.size() < 200 || ends) line += byte;
        if (!ends) return;
        if (line[0] != '$') {
            line.clear();
            return;
        }
        const bool announces = announcer.lineEnds(line);
        if (reader.runIn.load(std::memory_order_relaxed)) {
            ++reader.compared;
            if (program.lineEnds(line) != announces && reader.differing++ == 0) reader.firstDiffering = line;
        }
        if (announces) {
            ++reader.announced;
            if (line.compare(3, 3, "RMC") == 0) floorRmcRelayed.store(true);
            floorRelay.post(reader.window);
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
    markThePasses(reader.seconds, reader.counts, reader.bytes, reader.lines, &reader.runIn);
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
    DestroyWindow(window);
    if (reader.differing > 0) {
        std::fprintf(stderr, "program-bench: %ld of %ld lines announced otherwise than by the program, first: %s\n",
                     reader.differing, reader.compared, reader.firstDiffering.c_str());
        fail("the floor announces otherwise than the program");
        return 1;
    }
    writeReadResult(reader.bytes, reader.lines,
                    "announced=" + std::to_string(reader.announced.load()) +
                        "\nrun_in_compared=" + std::to_string(reader.compared) + "\n");
    return 0;
}

}  // namespace programbench
