#include "regeditex/RegeditExCore.h"

#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace regeditex {

namespace {

// Messages are one line each: the output interpreter reads line by line.
Outcome Fail(int code, std::wstring reason) {
    for (auto& c : reason)
        if (c == L'\r' || c == L'\n') c = L' ';
    return {code, L"RegeditEx error: " + reason};
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

// Holds the value's named mutex for the length of one read-modify-write, so
// that scripts running at the same time add and remove items without losing
// each other's. A holder that died leaves the mutex abandoned: the registry
// wrote its value whole or not at all, so the next caller goes on.
class ValueLock {
public:
    ValueLock(const std::wstring& subKey, const std::wstring& valueName)
        : mutex_(::CreateMutexW(nullptr, FALSE, LockName(subKey, valueName).c_str())) {
        if (!mutex_) return;
        DWORD w = ::WaitForSingleObject(mutex_.get(), kLockTimeoutMs);
        held_ = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    }
    ~ValueLock() {
        if (held_) ::ReleaseMutex(mutex_.get());
    }
    ValueLock(const ValueLock&) = delete;
    ValueLock& operator=(const ValueLock&) = delete;
    bool Held() const { return held_; }

private:
    static constexpr DWORD kLockTimeoutMs = 30000;
    base::UniqueHandle mutex_;
    bool held_ = false;
};

// The tool's line for what became of a call.
Outcome Worded(const reg::RegistryCall& call, const reg::CallResult& r) {
    using Fault = reg::CallResult::Fault;
    const std::wstring key = Quoted(call.keyPath), value = base::Joined({L"value ", Quoted(call.name), L" of ", key});
    auto registry = [&](std::wstring_view what, const std::wstring& subject) {
        return Fail(Exit_Registry, base::Joined({what, subject, L": ", base::SystemErrorText((DWORD)r.code), L" (code ",
                                               std::to_wstring(r.code), L")"}));
    };
    switch (r.fault) {
    case Fault::None: return {};
    case Fault::Root: return Fail(Exit_Root, L"only HKEY_CURRENT_USER is accepted, not " + key);
    case Fault::Separator:
        return Fail(Exit_Item, base::Joined({L"the item ", Quoted(call.data),
                                           L" contains \";\", which separates the items of a list"}));
    case Fault::NotText: return Fail(Exit_Registry, value + L" is not text");
    case Fault::NulInside: return Fail(Exit_Registry, value + L" holds a NUL character inside its text");
    case Fault::Key:
        return registry(call.form == reg::RegistryCall::Add ? L"cannot open or create key " : L"cannot open key ", key);
    case Fault::Read: return registry(L"cannot read ", value);
    case Fault::Write: return registry(L"cannot write ", value);
    case Fault::Delete: return registry(L"cannot delete ", value);
    }
    return {};
}

}  // namespace

std::wstring LockName(const std::wstring& subKey, const std::wstring& valueName) {
    // Key and value names are compared without regard to case, and a key
    // path may carry stray backslashes at its ends.
    const std::wstring text = reg::UpperName(reg::TrimKey(subKey)) + L'\0' + reg::UpperName(valueName);
    // FNV-1a, 64 bits, over the UTF-16 code units.
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t c : text) {
        hash ^= (unsigned short)c;
        hash *= 1099511628211ull;
    }
    wchar_t hex[17];
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = L"0123456789abcdef"[hash & 15];
    hex[16] = L'\0';
    return std::wstring(L"Local\\Kestrune.RegeditEx.") + hex;
}

Outcome Apply(const reg::RegistryCall& call) {
    std::wstring subKey;
    const reg::CallResult checked = reg::CheckCall(call, subKey);
    if (!checked.Ok()) return Worded(call, checked);
    // Even a delete: between another call's read and its write the value would come back.
    ValueLock lock(subKey, call.name);
    if (!lock.Held())
        return Fail(Exit_Registry, L"value " + Quoted(call.name) + L" of " + Quoted(call.keyPath) +
                                       L" is being changed by another call that did not finish");
    return Worded(call, reg::ApplyCall(reg::LiveRegistry(), call));
}

Outcome AddValue(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& data) {
    return Apply({reg::RegistryCall::Add, keyPath, valueName, data});
}

Outcome DeleteValue(const std::wstring& keyPath, const std::wstring& valueName) {
    return Apply({reg::RegistryCall::Delete, keyPath, valueName, L""});
}

Outcome RemoveValueItem(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& data) {
    return Apply({reg::RegistryCall::RemoveItem, keyPath, valueName, data});
}

Outcome Run(const std::vector<std::wstring>& args) {
    reg::RegistryCall call;
    std::wstring bad;
    switch (reg::ReadCall(args, call, bad)) {
    case reg::CallArgs::Ok: return Apply(call);
    case reg::CallArgs::UnknownOption: return Fail(Exit_Usage, L"unknown option " + Quoted(bad) + L" (-x, -ud or -uc)");
    case reg::CallArgs::OperandCount:
        return Fail(Exit_Usage, L"expected [-x] [-ud|-uc] <key path> <value name> <data>, got " + bad + L" operand(s)");
    case reg::CallArgs::BadEscape:
        return Fail(Exit_Usage, L"the operand " + Quoted(bad) + L" has a \"`\" without four hex digits after it");
    }
    return {};
}

}  // namespace regeditex
