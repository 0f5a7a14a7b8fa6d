// A critical section that lives and dies with the object it guards, and the scope that holds
// it: every enter has its leave, on every way out of the scope.
#pragma once

#include <windows.h>

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section); }
    ~CriticalSection() { DeleteCriticalSection(&section); }

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter() { EnterCriticalSection(&section); }
    void leave() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
};

// Holds `section` from its construction to the end of the enclosing scope. Keep that scope
// free of window messages and waits: the other thread would wait for the whole of it.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section) : held(section) { held.enter(); }
    ~ScopedLock() { held.leave(); }

    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& held;
};
