// Run beside tools/demo.sh --replay (demo_replay_test.sh): the desktop program the demo
// started shows the replayed capture's sentences in its log, in the capture's order; then it
// is ended through File, Exit, which ends the demo.
//   ORBISK_CAPTURE_FILE   the capture the demo replays (a Windows path)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/program_driver.h"

namespace {

// The desktop setup panel's log list and the frame's File, Exit command.
constexpr int kLogList = 10124;
constexpr int kExitCommand = 105;

// The capture's sentences as the log shows them: up to, not including, their "*" (the "#"
// lines are notes, not sentences).
std::vector<std::string> sentencesOf(const char* path) {
    std::vector<std::string> sentences;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return sentences;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        std::string s(line);
        const std::size_t star = s.find('*');
        if (star != std::string::npos && !s.empty() && s[0] == '$') sentences.push_back(s.substr(0, star));
    }
    std::fclose(f);
    return sentences;
}

// How many of `logged` are, in order, sentences of `capture` (which loops; the program logs
// only the sentences it decodes, so the capture's others are passed over).
std::size_t inCaptureOrder(const std::vector<std::string>& logged, const std::vector<std::string>& capture) {
    std::size_t matched = 0, at = 0;
    for (const std::string& entry : logged) {
        for (std::size_t step = 0; step < capture.size(); ++step) {
            const std::size_t i = (at + step) % capture.size();
            if (capture[i] == entry) {
                ++matched;
                at = i + 1;
                break;
            }
        }
    }
    return matched;
}

TEST(DemoReplay, TheProgramsLogFillsWithTheCapturesSentences) {
    const char* capturePath = std::getenv("ORBISK_CAPTURE_FILE");
    ASSERT_NE(capturePath, nullptr);
    const std::vector<std::string> capture = sentencesOf(capturePath);
    ASSERT_GT(capture.size(), 20u) << capturePath;

    HWND frame = nullptr;
    ASSERT_TRUE(winui::pumpDroppingQuit(
        [&] { return (frame = FindWindowA("OrbiskClass", "Orbisk")) != nullptr; }, 60000))
        << "the demo's program has no window";
    HWND setup = driver::childWithText(frame, "GpsSetupWndClass", nullptr);
    ASSERT_NE(setup, nullptr);
    HWND log = driver::childWithId(setup, kLogList);
    ASSERT_NE(log, nullptr);

    // The program logs the four sentences it decodes; twenty of them, in the capture's order,
    // are a few seconds of the replay.
    std::vector<std::string> logged;
    const bool filled = winui::pumpDroppingQuit(
        [&] {
            logged = driver::listLines(log);
            return inCaptureOrder(logged, capture) >= 20;
        },
        60000);
    EXPECT_TRUE(filled) << "logged " << inCaptureOrder(logged, capture) << " of the capture's sentences; last: "
                        << (logged.empty() ? std::string("(nothing)") : logged.back());

    DWORD processId = 0;
    GetWindowThreadProcessId(frame, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
    ASSERT_NE(process, nullptr);
    driver::menuCommand(frame, kExitCommand);
    EXPECT_TRUE(winui::pumpDroppingQuit(
        [&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 15000));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process);
}

}  // namespace
