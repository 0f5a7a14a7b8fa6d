// The setup panel window: port and bit-rate lists, Scan, Open/Close, the receiver commands
// and the sentence log. What it does lives in SetupController; this class creates the
// controls, paints the labels and moves messages between the controls, the engine, the
// command writer and the controller.
#pragma once

#include <windows.h>

#include <cstdint>

#include "serial/command_writer.h"
#include "setup/setup_controller.h"
#include "shell/win/window_base.h"

class SetupPanel : public WindowBase, private SetupView, private SetupReceiver {
public:
    SetupPanel();
    ~SetupPanel() override;

    SetupPanel(const SetupPanel&) = delete;
    SetupPanel& operator=(const SetupPanel&) = delete;

    // Does nothing (true) when the window exists already.
    bool create(HINSTANCE instance, HWND parent, const RECT& rect);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The writer's completion callback, on the writer thread; context is the panel.
    static int onCommandDone(const char* buffer, std::uint32_t written, void* context);

    void toggleReceiver(HWND control);
    bool openReceiver() { return controller.openReceiver(); }
    void updateEnabling() { controller.updateEnabling(); }
    void sendFramed(const char* text) { controller.sendFramed(text); }
    void sendTrailed(const char* text) { controller.sendTrailed(text); }

    // The control of that role, null before the window is created.
    HWND control(SetupControl role) const { return controls[static_cast<int>(role)]; }

    CommandWriter writer;

private:
    void createControls();
    void fillList(SetupControl list, bool (*text)(int, char (&)[kListTextCapacity]), int count,
                  const char* initial);
    void paint();
    void onCommand(int id, HWND control);

    // SetupView
    void setOpenCloseCaption(const char* text) override;
    void appendLog(const char* text) override;
    void enableControl(SetupControl role, bool enabled) override;
    void showOpenFailure() override;
    void notifyFrame(FrameNotice notice) override;
    long selectedIndex(SetupControl list) override;
    bool portListEntry(long index, PortNameChar (&name)[kListTextCapacity]) override;
    void selectPort(long index) override;
    void runScan(std::int32_t* result, std::int32_t baudRate) override;

    // SetupReceiver
    bool engineAvailable() override;
    bool engineOpen() override;
    std::int32_t openEngine(const PortNameChar* portName, std::int32_t baudRate) override;
    void closeEngine() override;
    void attachLogToPort() override;
    bool writerBusy() override;
    CommandComposer& commandBuffer() override { return writer; }
    void startWriter() override;
    void stopWriter() override;

    SetupController controller;
    HWND controls[kSetupControlCount] = {};
    // The button whose caption toggleReceiver sets: the one that was clicked.
    HWND captionControl = nullptr;
    // An open or close is under way; Open/Close clicks that arrived meanwhile wait their turn.
    bool togglingReceiver = false;
    int deferredToggles = 0;
};
