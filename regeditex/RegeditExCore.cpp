#include "regeditex/RegeditExCore.h"

#include <cwchar>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "registry/RegistryEx.h"

namespace regeditex {

namespace {

// Messages are one line each: the output interpreter reads line by line.
Outcome Fail(int code, std::wstring reason) {
    for (auto& c : reason)
        if (c == L'\r' || c == L'\n') c = L' ';
    return {code, L"RegeditEx error: " + reason};
}

Outcome RegistryFail(const std::wstring& what, LONG rc) {
    return Fail(Exit_Registry, what + L": " + tk::SystemErrorText((DWORD)rc) + L" (code " + std::to_wstring(rc) + L")");
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Reads a value of any type; text values come back without their final NUL.
// `embeddedNul` tells whether text goes on after a NUL: such a value is not
// one text, and rewriting it from its first part would lose the rest.
LONG QueryValue(HKEY key, const std::wstring& name, DWORD& type, std::wstring& text, bool* embeddedNul = nullptr) {
    std::vector<BYTE> buf;
    LONG rc = RegistryEx::QueryValue(key, name.c_str(), type, buf);
    if (rc != ERROR_SUCCESS) return rc;
    const size_t size = buf.size();
    // Room for a NUL the stored data may lack.
    buf.resize(size + sizeof(wchar_t), 0);
    if (IsText(type)) {
        const wchar_t* p = reinterpret_cast<const wchar_t*>(buf.data());
        const size_t chars = size / sizeof(wchar_t);
        text.assign(p, ::wcsnlen(p, chars));
        if (embeddedNul) {
            // Trailing NULs are terminators; anything else after one is data.
            *embeddedNul = false;
            for (size_t i = text.size(); i < chars; ++i)
                if (p[i] != L'\0') *embeddedNul = true;
        }
    }
    return ERROR_SUCCESS;
}

LONG WriteText(HKEY key, const std::wstring& name, DWORD type, const std::wstring& text) {
    return ::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                            (DWORD)((text.size() + 1) * sizeof(wchar_t)));
}

Outcome RootFail(const std::wstring& keyPath) {
    return Fail(Exit_Root, L"only HKEY_CURRENT_USER is accepted, not " + Quoted(keyPath));
}

Outcome SeparatorFail(const std::wstring& item) {
    return Fail(Exit_Item, L"the item " + Quoted(item) + L" contains \";\", which separates the items of a list");
}

Outcome NotTextFail(const std::wstring& keyPath, const std::wstring& valueName, bool embeddedNul) {
    return Fail(Exit_Registry, L"value " + Quoted(valueName) + L" of " + Quoted(keyPath) +
                                   (embeddedNul ? L" holds a NUL character inside its text" : L" is not text"));
}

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
    tk::UniqueHandle mutex_;
    bool held_ = false;
};

Outcome LockFail(const std::wstring& keyPath, const std::wstring& valueName) {
    return Fail(Exit_Registry, L"value " + Quoted(valueName) + L" of " + Quoted(keyPath) +
                                   L" is being changed by another call that did not finish");
}

}  // namespace

std::wstring LockName(const std::wstring& subKey, const std::wstring& valueName) {
    // Key and value names are compared without regard to case, and a key
    // path may carry stray backslashes at its ends.
    std::wstring key = subKey;
    while (!key.empty() && key.back() == L'\\') key.pop_back();
    while (!key.empty() && key.front() == L'\\') key.erase(0, 1);
    const std::wstring text = UpperName(key) + L'\0' + UpperName(valueName);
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

namespace {

// What every change checks first, in this order: a key below
// HKEY_CURRENT_USER, an item without the separator (a delete has none), and
// the value's lock, held while `change` runs on the subkey.
template <class Change>
Outcome UnderValueLock(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring* item,
                       Change change) {
    std::wstring subKey;
    if (!ParseKeyPath(keyPath, subKey)) return RootFail(keyPath);
    if (item && listvalue::HoldsSeparator(*item)) return SeparatorFail(*item);
    ValueLock lock(subKey, valueName);
    if (!lock.Held()) return LockFail(keyPath, valueName);
    return change(subKey);
}

}  // namespace

Outcome AddValue(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& data) {
    return UnderValueLock(keyPath, valueName, &data, [&](const std::wstring& subKey) -> Outcome {
        tk::UniqueKey key;
        LONG rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                    nullptr, key.put(), nullptr);
        if (rc != ERROR_SUCCESS) return RegistryFail(L"cannot open or create key " + Quoted(keyPath), rc);

        DWORD type = REG_SZ;
        std::wstring text;
        bool embeddedNul = false;
        rc = QueryValue(key.get(), valueName, type, text, &embeddedNul);
        if (rc == ERROR_FILE_NOT_FOUND) {
            type = REG_SZ;
            text = data;
        } else if (rc != ERROR_SUCCESS) {
            return RegistryFail(L"cannot read value " + Quoted(valueName) + L" of " + Quoted(keyPath), rc);
        } else if (!IsText(type) || embeddedNul) {
            // Overwriting would lose data that is not ours.
            return NotTextFail(keyPath, valueName, embeddedNul);
        } else {
            text = AddListItem(text, data);
        }
        rc = WriteText(key.get(), valueName, type, text);
        if (rc != ERROR_SUCCESS)
            return RegistryFail(L"cannot write value " + Quoted(valueName) + L" of " + Quoted(keyPath), rc);
        return {};
    });
}

Outcome DeleteValue(const std::wstring& keyPath, const std::wstring& valueName) {
    // Not between another call's read and its write: the value would come back.
    return UnderValueLock(keyPath, valueName, nullptr, [&](const std::wstring& subKey) -> Outcome {
        tk::UniqueKey key;
        LONG rc = ::RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_SET_VALUE, key.put());
        if (rc == ERROR_FILE_NOT_FOUND) return {};
        if (rc != ERROR_SUCCESS) return RegistryFail(L"cannot open key " + Quoted(keyPath), rc);
        rc = ::RegDeleteValueW(key.get(), valueName.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) return {};
        if (rc != ERROR_SUCCESS)
            return RegistryFail(L"cannot delete value " + Quoted(valueName) + L" of " + Quoted(keyPath), rc);
        return {};
    });
}

Outcome RemoveValueItem(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& data) {
    return UnderValueLock(keyPath, valueName, &data, [&](const std::wstring& subKey) -> Outcome {
        tk::UniqueKey key;
        LONG rc = ::RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put());
        if (rc == ERROR_FILE_NOT_FOUND) return {};
        if (rc != ERROR_SUCCESS) return RegistryFail(L"cannot open key " + Quoted(keyPath), rc);

        DWORD type = REG_SZ;
        std::wstring text;
        bool embeddedNul = false;
        rc = QueryValue(key.get(), valueName, type, text, &embeddedNul);
        if (rc == ERROR_FILE_NOT_FOUND) return {};
        if (rc != ERROR_SUCCESS)
            return RegistryFail(L"cannot read value " + Quoted(valueName) + L" of " + Quoted(keyPath), rc);
        if (!IsText(type) || embeddedNul) return NotTextFail(keyPath, valueName, embeddedNul);
        if (!RemoveListItem(text, data)) return {};
        rc = WriteText(key.get(), valueName, type, text);
        if (rc != ERROR_SUCCESS)
            return RegistryFail(L"cannot write value " + Quoted(valueName) + L" of " + Quoted(keyPath), rc);
        return {};
    });
}

Outcome Run(const std::vector<std::wstring>& args) {
    enum { Add, Delete, Remove } form = Add;
    size_t first = 0;
    const bool escaped = !args.empty() && args[0] == L"-x";
    if (escaped) first = 1;
    if (args.size() > first && !args[first].empty() && args[first][0] == L'-') {
        if (args[first] == L"-ud") {
            form = Delete;
        } else if (args[first] == L"-uc") {
            form = Remove;
        } else {
            return Fail(Exit_Usage, L"unknown option " + Quoted(args[first]) + L" (-x, -ud or -uc)");
        }
        ++first;
    }
    size_t operands = args.size() - first;
    if (operands != 3)
        return Fail(Exit_Usage, L"expected [-x] [-ud|-uc] <key path> <value name> <data>, got " +
                                    std::to_wstring(operands) + L" operand(s)");
    std::wstring texts[3];
    for (size_t k = 0; k < 3; ++k) {
        texts[k] = args[first + k];
        if (escaped && !UnescapeOperand(args[first + k], texts[k]))
            return Fail(Exit_Usage, L"the operand " + Quoted(args[first + k]) +
                                        L" has a \"`\" without four hex digits after it");
    }
    const std::wstring& keyPath = texts[0];
    const std::wstring& valueName = texts[1];
    const std::wstring& data = texts[2];
    switch (form) {
    case Delete:
        return DeleteValue(keyPath, valueName);
    case Remove:
        return RemoveValueItem(keyPath, valueName, data);
    case Add:
        break;
    }
    return AddValue(keyPath, valueName, data);
}

}  // namespace regeditex
