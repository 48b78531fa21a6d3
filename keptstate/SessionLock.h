#pragma once
// One Kestrune at a time in a user session: two of them would share the job
// files in the temporary folder and end each other's compilers. The window
// holds the session's lock for its whole life, a command-line operation for
// its run.
#include <windows.h>

#include "base/UniqueHandle.h"

class SessionLock {
public:
    // The named mutex, in the session's own namespace.
    static const wchar_t* Name() { return L"Local\\Kestrune.Session"; }
    // The window property that marks the main window of a running Kestrune.
    static const wchar_t* WindowMark() { return L"Kestrune.MainWindow"; }

    SessionLock() = default;
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    ~SessionLock();

    // Takes the lock; false when another Kestrune holds it. A lock left by a
    // Kestrune that was killed is taken over.
    bool TryAcquire();
    bool Held() const { return held_; }

    // The marked main window of the Kestrune that holds the lock, brought to
    // the front (restored when minimised, or its open box when it has one).
    // False when there is no such window to show.
    static bool ShowRunningWindow();

private:
    base::UniqueHandle mutex_;
    bool held_ = false;
};
