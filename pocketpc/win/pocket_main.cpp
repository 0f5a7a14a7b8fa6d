// The Pocket PC program's entry. A UTF-16 program: its entry takes the command line in
// UTF-16 as the device's does.
#include <windows.h>

#include "pocketpc/win/main_frame.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                    int showCommand) {
    return runPocketProgram(instance, previousInstance, commandLine, showCommand);
}
