// What a Windows user gets from the release zip: each program, unpacked into an empty folder
// and started from there, shows its main window and ends through its own menu with exit code
// 0. run_release_test.sh unpacks the zip and runs this under a fresh Wine prefix of its own;
// ORBISK_RELEASE_DIR names the folder (a Windows path).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "tests/pocketpc/win/pocket_ui.h"

namespace {

using pocketui::screenRect;
using pocketui::topLevelWindows;
using winui::pumpCountingQuit;
using winui::pumpCountingQuitFor;

std::wstring releaseDir() {
    const char* dir = std::getenv("ORBISK_RELEASE_DIR");
    std::wstring wide;
    for (const char* p = dir ? dir : ""; *p; ++p) wide.push_back(static_cast<wchar_t>(*p));
    return wide;
}

// One program of the release, started from the release folder as Explorer would start it.
class Unpacked {
public:
    explicit Unpacked(const wchar_t* exe) {
        const std::wstring dir = releaseDir();
        const std::wstring path = dir + L"\\" + exe;
        std::wstring commandLine = L"\"" + path + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        started = CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                 dir.c_str(), &startup, &info) != FALSE;
        if (started) CloseHandle(info.hThread);
    }
    ~Unpacked() {
        if (!started) return;
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info.hProcess, 99);
            WaitForSingleObject(info.hProcess, 10000);
        }
        CloseHandle(info.hProcess);
    }
    // Its visible top-level window of that class and title, once shown, or null.
    HWND waitForWindow(const char* className, const char* title, DWORD timeoutMs = 30000) const {
        HWND found = nullptr;
        pumpCountingQuit(
            [&] {
                auto windows = topLevelWindows(info.dwProcessId, className, title);
                found = windows.empty() ? nullptr : windows.front();
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    // The exit code, or STILL_ACTIVE when it has not ended within the time.
    DWORD waitForExit(DWORD timeoutMs = 15000) const {
        pumpCountingQuit([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; },
                         timeoutMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info.hProcess, &code);
        return code;
    }
    DWORD id() const { return info.dwProcessId; }
    bool started = false;

private:
    PROCESS_INFORMATION info = {};
};

bool inRelease(const wchar_t* name) {
    const std::wstring path = releaseDir() + L"\\" + name;
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(ReleaseZip, HoldsBothProgramsTheUsersTextTheLicenceAndTheFontMaker) {
    for (const wchar_t* name : {L"orbisk-desktop.exe", L"orbisk-pocket.exe", L"README.txt", L"LICENSE", L"wine-fonts.py"})
        EXPECT_TRUE(inRelease(name)) << std::string(name, name + wcslen(name));
    // The users' text, not the developers' README.
    EXPECT_FALSE(inRelease(L"README.md"));
}

// Named after the program's own version, which its About box shows as "Orbisk V1.5 " and
// "(Build 0829)".
TEST(ReleaseZip, IsNamedAfterTheProgramsVersionAndBuild) {
    const char* zip = std::getenv("ORBISK_RELEASE_ZIP");
    ASSERT_NE(zip, nullptr);
    EXPECT_STREQ(zip, "orbisk-1.5-build0829-win32.zip");
}

TEST(ReleaseZip, DesktopProgramShowsItsWindowAndEndsThroughFileExit) {
    Unpacked program(L"orbisk-desktop.exe");
    ASSERT_TRUE(program.started);
    HWND frame = program.waitForWindow("OrbiskClass", "Orbisk");
    ASSERT_NE(frame, nullptr) << "no window of class OrbiskClass titled Orbisk";
    pumpCountingQuitFor(500);
    SetForegroundWindow(frame);
    pumpCountingQuitFor(200);
    // Alt+F opens "&File"; X picks "E&xit".
    pocketui::pressKeys({VK_MENU, 'F'});
    pumpCountingQuitFor(500);
    pocketui::pressKeys({'X'});
    EXPECT_EQ(program.waitForExit(), 0u);
}

TEST(ReleaseZip, PocketProgramShowsItsWindowAndEndsThroughToolsExit) {
    Unpacked program(L"orbisk-pocket.exe");
    ASSERT_TRUE(program.started);
    ASSERT_NE(program.waitForWindow("OrbiskClass", "Orbisk"), nullptr)
        << "no window of class OrbiskClass titled Orbisk";
    HWND bar = program.waitForWindow("OrbiskCeButtonBar", nullptr);
    ASSERT_NE(bar, nullptr) << "no menu bar";
    pumpCountingQuitFor(500);
    // The menu bar's one button, "Tools", at its left end; its pop-up holds "About...", a
    // separator and "Exit", the last at the bottom.
    const RECT b = screenRect(bar);
    pocketui::tapAt(b.left + 18, (b.top + b.bottom) / 2);
    HWND popup = program.waitForWindow("#32768", nullptr, 5000);
    ASSERT_NE(popup, nullptr) << "Tools opened no pop-up menu";
    pumpCountingQuitFor(200);
    const RECT p = screenRect(popup);
    pocketui::tapAt(p.left + 30, p.bottom - 10);
    EXPECT_EQ(program.waitForExit(), 0u);
}

}  // namespace
