#pragma once
// Move-only owners for Win32 handles, generated from their close function.
#include <windows.h>
#include <commctrl.h>
#include <utility>

namespace base {

template <typename T, auto Close, auto Invalid = T{}>
class UniqueAny {
public:
    UniqueAny() noexcept = default;
    explicit UniqueAny(T value) noexcept : value_(value) {}
    ~UniqueAny() { reset(); }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != invalid(); }
    T release() noexcept { return std::exchange(value_, invalid()); }
    // Takes ownership of the new value before closing the old one. Do not pass the handle already
    // held: it would be closed and still kept.
    void reset(T value = invalid()) noexcept {
        T old = std::exchange(value_, value);
        if (old != invalid()) Close(old);
    }
    // For out-parameters: closes what is held and hands out the slot.
    T* put() noexcept {
        // Without this, the function that fills the slot would overwrite a held handle, which
        // would then stay open.
        reset();
        return &value_;
    }

private:
    // INVALID_HANDLE_VALUE is a cast pointer and can't be a template argument, so Invalid may be
    // an integer that becomes a T here.
    static T invalid() noexcept { return (T)Invalid; }
    T value_ = invalid();
};

inline void CloseKey(HKEY h) noexcept { ::RegCloseKey(h); }
inline void CloseFind(HANDLE h) noexcept { ::FindClose(h); }
inline void CloseSnapshot(HANDLE h) noexcept { ::CloseHandle(h); }
inline void DeleteGdi(HGDIOBJ h) noexcept { ::DeleteObject(h); }
inline void DestroyIconHandle(HICON h) noexcept { ::DestroyIcon(h); }

using UniqueHandle = UniqueAny<HANDLE, ::CloseHandle>;  // invalid: nullptr
using UniqueFile = UniqueAny<HANDLE, ::CloseHandle, (LONG_PTR)-1>;  // INVALID_HANDLE_VALUE
using UniqueFind = UniqueAny<HANDLE, CloseFind, (LONG_PTR)-1>;
using UniqueKey = UniqueAny<HKEY, CloseKey>;
using UniqueFont = UniqueAny<HFONT, DeleteGdi>;
using UniqueIcon = UniqueAny<HICON, DestroyIconHandle>;

// Runs a lambda when the scope ends, for one-off clean-up.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    // A destructor is noexcept by default, so a lambda that throws here ends the program.
    ~ScopeExit() { if (active_) f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void Dismiss() noexcept { active_ = false; }

private:
    F f_;
    bool active_ = true;
};

}  // namespace base
