// The calls whose form depends on the program, chosen here and nowhere else: the desktop
// program makes Win32's own, the Pocket PC program the Windows CE ones, which this layer
// stands in for on Win32 (the ce_ headers). Code outside the layer calls these and never asks
// which program it is in. A Windows CE call that Win32 has no counterpart for does nothing on
// the desktop, where nothing depends on it; the properties below say what the program may
// rely on where the two platforms behave differently.
#pragma once

#include <windows.h>

#include "base/variant.h"
#include "celayer/platform_values.h"
#include "celayer/win/ce_events.h"
#include "celayer/win/ce_input.h"
#include "celayer/win/ce_menubar.h"
#include "celayer/win/ce_serial.h"
#include "celayer/win/ce_shell.h"
#include "celayer/win/pocket_look.h"

namespace platform {

static_assert(kPanelStyle == (kPocketPc ? WS_VISIBLE : (WS_CHILD | WS_VISIBLE)), "a panel's style");

// ---- serial devices ----

// Whether closing a device releases a read that waits without time-out. Windows CE does (and
// so does the layer); Win32 does not, so the desktop program reads with time-outs.
inline constexpr bool kClosingReleasesReads = kPocketPc;

// Whether aborting a device's writes is sure to end them within moments. Windows CE's are
// (and the layer's, within its poll); Win32 under Wine lets a write the line holds run on to
// its time-out.
inline constexpr bool kAbortEndsWrites = kPocketPc;

// Opens a serial device for reading and writing, for this device alone.
inline HANDLE openDevice(LPCTSTR path) {
    if constexpr (kPocketPc) {
        return ceCreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    } else {
        return CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
}

inline BOOL setCommTimeouts(HANDLE device, const COMMTIMEOUTS* timeouts) {
    if constexpr (kPocketPc) {
        return ceSetCommTimeouts(device, timeouts);
    } else {
        return SetCommTimeouts(device, const_cast<COMMTIMEOUTS*>(timeouts));
    }
}

// ReadFile and WriteFile without overlapped structure.
inline BOOL readFile(HANDLE device, void* buffer, DWORD size, DWORD* bytesRead) {
    if constexpr (kPocketPc) {
        return ceReadFile(device, buffer, size, bytesRead);
    } else {
        return ReadFile(device, buffer, size, bytesRead, nullptr);
    }
}

inline BOOL writeFile(HANDLE device, const void* buffer, DWORD size, DWORD* bytesWritten) {
    if constexpr (kPocketPc) {
        return ceWriteFile(device, buffer, size, bytesWritten);
    } else {
        return WriteFile(device, buffer, size, bytesWritten, nullptr);
    }
}

// Ends a read that waits without time-out, as closing the device does on Windows CE, and
// leaves the handle open. Nothing on the desktop, whose reads end within their time-outs.
inline void releaseReads(HANDLE device) {
    if constexpr (kPocketPc) ceReleaseReads(device);
}

// Ends the writes under way on the device (see kAbortEndsWrites for how soon).
inline void abortWrites(HANDLE device) {
    if constexpr (kPocketPc) {
        ceAbortWrites(device);
    } else {
        PurgeComm(device, PURGE_TXABORT | PURGE_TXCLEAR);
    }
}

// Closes the device; on Windows CE that also ends its waiting reads and writes.
inline BOOL closeDevice(HANDLE device) {
    if constexpr (kPocketPc) {
        return ceCloseHandle(device);
    } else {
        return CloseHandle(device);
    }
}

// ---- events ----

// Windows CE sets and resets an event through EventModify.
inline BOOL setEvent(HANDLE event) {
    if constexpr (kPocketPc) {
        return ceEventModify(event, kCeEventSet);
    } else {
        return SetEvent(event);
    }
}

inline BOOL resetEvent(HANDLE event) {
    if constexpr (kPocketPc) {
        return ceEventModify(event, kCeEventReset);
    } else {
        return ResetEvent(event);
    }
}

// ---- threads ----

// The priority of a worker thread (the serial reader, the command writer), in Windows CE's
// numbers: on Pocket PC the workers give way to the user interface; the desktop program leaves
// its threads at normal priority.
inline void setWorkerPriority(HANDLE thread, int cePriority) {
    if constexpr (kPocketPc) ceSetThreadPriority(thread, cePriority);
}

// ---- the device's screen and input ----

// Counts as user activity, so that the device stays awake and lit while the program shows
// something new: a silent key-down of virtual key 1, without key-up, which holds no key or
// button (ce_input.h). On Win32 it brings the message loop no key message to translate: under
// Wine no message at all, at most a mouse move to where the pointer is. The desktop program
// leaves the PC's power settings to the user and sends nothing.
inline void signalUserActivity() {
    if constexpr (kPocketPc) ceKeybdEvent(VK_LBUTTON, 0, kCeKeyEventSilent, 0);
}

// ---- dialogs ----

// Runs the modal dialog made from template `templateId` of `instance`, as DialogBoxParam.
// Windows CE runs dialogs from the loaded template itself: -1 when it cannot be loaded.
inline INT_PTR dialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure,
                              LPARAM parameter) {
    if constexpr (kPocketPc) {
        HRSRC found = FindResource(instance, MAKEINTRESOURCE(templateId), RT_DIALOG);
        HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
        const void* dialogTemplate = loaded ? LockResource(loaded) : nullptr;
        if (!dialogTemplate) return -1;
        return DialogBoxIndirectParam(instance, static_cast<LPCDLGTEMPLATE>(dialogTemplate),
                                      owner, procedure, parameter);
    } else {
        return DialogBoxParam(instance, MAKEINTRESOURCE(templateId), owner, procedure,
                              parameter);
    }
}

// Hands the dialog to the Pocket PC shell with SHInitDialog's `shellFlags` (ce_shell.h): full
// screen, the Done button and so on. A desktop dialog keeps the place and frame its template
// gives it.
inline void initShellDialog(HWND dialog, DWORD shellFlags) {
    if constexpr (kPocketPc) {
        SHINITDLGINFO shell = {};
        shell.mask = SHIDIM_FLAGS;
        shell.dialog = dialog;
        shell.flags = shellFlags;
        SHInitDialog(&shell);
    }
}

// Draws the dialog's title as a Pocket PC page shows it: the section header across the top of
// its client area (pocket_look.h). A desktop dialog's caption carries its title.
inline void drawDialogHeader(HDC dc, HWND dialog, const TCHAR* title) {
    if constexpr (kPocketPc) {
        RECT header;
        GetClientRect(dialog, &header);
        drawSectionHeader(dc, header, title);
    }
}

// Gives the dialog the shell's empty menu bar, so that no menu of another window shows under
// it. A desktop dialog has no menu bar to hide.
inline void showEmptyMenuBar(HWND dialog) {
    if constexpr (kPocketPc) {
        SHMENUBARINFO bar = {};
        bar.size = sizeof bar;
        bar.parent = dialog;
        bar.flags = SHCMBF_EMPTYBAR;
        SHCreateMenuBar(&bar);
    }
}

}  // namespace platform
