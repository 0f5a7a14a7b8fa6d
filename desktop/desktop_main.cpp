// The desktop program's entry point.
#include <windows.h>

#include "desktop/main_frame.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    return runDesktopProgram(instance, commandLine, showCommand);
}
