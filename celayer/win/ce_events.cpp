/*
 * Maps each Windows CE action number to its own Win32 event call; an unknown one touches no event.
 */
#include "celayer/win/ce_events.h"

BOOL ceEventModify(HANDLE event, DWORD action) {
    switch (action) {
        case kCeEventPulse:
            return PulseEvent(event);
        case kCeEventReset:
            return ResetEvent(event);
        case kCeEventSet:
            return SetEvent(event);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
}
