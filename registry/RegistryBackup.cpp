#include "registry/RegistryBackup.h"

#include <cwchar>

#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "registry/RegFile.h"
#include "registry/RegistryEx.h"

namespace {

const wchar_t kMarker[] = L"; Kestrune registry backup";
const wchar_t kVersionTag[] = L"; version: ";
const wchar_t kKeyTag[] = L"; key: ";
const wchar_t kRoot[] = L"HKEY_CURRENT_USER";

std::wstring Upper(std::wstring s) {
    if (!s.empty()) ::CharUpperBuffW(s.data(), (DWORD)s.size());
    return s;
}

bool StartsWith(const std::wstring& s, const std::wstring& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::wstring TrimSlashes(std::wstring key) {
    while (!key.empty() && key.back() == L'\\') key.pop_back();
    while (!key.empty() && key.front() == L'\\') key.erase(0, 1);
    return key;
}

// `key` is `root` or lies below it (names compared without regard to case).
bool Within(const std::wstring& key, const std::wstring& root) {
    const std::wstring k = Upper(key), r = Upper(root);
    return k == r || (k.size() > r.size() && StartsWith(k, r) && k[r.size()] == L'\\');
}

// The keys to write: each once, none that lies below another of the set.
std::vector<std::wstring> OutermostKeys(const std::vector<std::wstring>& keys) {
    std::vector<std::wstring> out;
    for (const auto& raw : keys) {
        std::wstring key = TrimSlashes(raw);
        if (key.empty()) continue;
        bool covered = false;
        for (const auto& other : keys) {
            std::wstring o = TrimSlashes(other);
            if (!o.empty() && Upper(o) != Upper(key) && Within(key, o)) covered = true;
        }
        for (const auto& done : out)
            if (Upper(done) == Upper(key)) covered = true;
        if (!covered) out.push_back(key);
    }
    return out;
}

void ExportKey(HKEY parent, const std::wstring& path, std::wstring& out) {
    tk::UniqueKey key;
    if (::RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        throw tk::Exception(L"cannot read key HKEY_CURRENT_USER\\" + path);
    out += regfile::KeyLine(std::wstring(kRoot) + L"\\" + path) + L"\r\n";
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        throw tk::Exception(L"cannot read key HKEY_CURRENT_USER\\" + path);
    for (DWORD i = 0;; ++i) {
        std::wstring name(maxName + 1, L'\0');
        DWORD nameLen = maxName + 1;
        LONG rc = ::RegEnumValueW(key.get(), i, name.data(), &nameLen, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {  // a longer name came meanwhile: measure again
            ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                               nullptr, nullptr, nullptr);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) throw tk::Exception(L"cannot read the values of HKEY_CURRENT_USER\\" + path);
        name.resize(nameLen);
        DWORD type = 0;
        std::vector<BYTE> data;
        rc = RegistryEx::QueryValue(key.get(), name.c_str(), type, data);
        if (rc == ERROR_FILE_NOT_FOUND) continue;  // deleted meanwhile
        if (rc != ERROR_SUCCESS) throw tk::Exception(L"cannot read the values of HKEY_CURRENT_USER\\" + path);
        out += regfile::ValueLine(name, type, data) + L"\r\n";
    }
    out += L"\r\n";
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        std::wstring child(maxSubKey + 1, L'\0');
        DWORD len = maxSubKey + 1;
        LONG rc = ::RegEnumKeyExW(key.get(), i, child.data(), &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {
            ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, &maxSubKey, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) throw tk::Exception(L"cannot read the subkeys of HKEY_CURRENT_USER\\" + path);
        child.resize(len);
        children.push_back(child);
    }
    for (const auto& child : children) ExportKey(parent, path + L"\\" + child, out);
}

bool KeyExists(const std::wstring& path) {
    tk::UniqueKey key;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// ---- Reading ----------------------------------------------------------------

// A key path as a section names it; false for any root but the current user's.
bool SectionKey(const std::wstring& full, std::wstring& key) {
    const std::wstring root = std::wstring(kRoot) + L"\\";
    if (full.size() <= root.size() || Upper(full.substr(0, root.size())) != root) return false;
    key = TrimSlashes(full.substr(root.size()));
    return !key.empty();
}

}  // namespace

std::wstring RegistryBackup::ExportText(const std::wstring& version, const std::vector<std::wstring>& keys) {
    const std::vector<std::wstring> covered = OutermostKeys(keys);
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    wchar_t made[64];
    std::swprintf(made, 64, L"; made: %04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    std::wstring out = std::wstring(regfile::kHeader) + L"\r\n\r\n" + kMarker + L"\r\n" + kVersionTag + version + L"\r\n" +
                       made + L"\r\n";
    for (const auto& key : covered) out += std::wstring(kKeyTag) + kRoot + L"\\" + key + L"\r\n";
    out += L"\r\n";
    for (const auto& key : covered) {
        // The key goes first, so that what was made since goes with it.
        out += regfile::DeleteKeyLine(std::wstring(kRoot) + L"\\" + key) + L"\r\n\r\n";
        if (KeyExists(key)) ExportKey(HKEY_CURRENT_USER, key, out);
    }
    return out;
}

bool RegistryBackup::Parse(const std::wstring& text, Contents& contents, std::wstring& error) {
    contents = {};
    const std::vector<std::wstring> lines = tk::SplitLines(text);
    auto fail = [&](size_t line, const std::wstring& why) {
        error = L"第 " + std::to_wstring(line + 1) + L" 行：" + why;
        return false;
    };
    if (lines.empty() || lines[0] != regfile::kHeader) {
        error = L"不是注册表编辑器的导出文件";
        return false;
    }
    bool marked = false, inKey = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring line = tk::Trim(lines[i]);
        if (line.empty()) continue;
        if (line[0] == L';') {
            // Our own lines count only before the first key.
            if (!contents.entries.empty()) continue;
            if (line == kMarker) marked = true;
            else if (StartsWith(line, kVersionTag)) contents.version = tk::Trim(line.substr(wcslen(kVersionTag)));
            else if (StartsWith(line, kKeyTag)) {
                std::wstring key;
                if (!SectionKey(tk::Trim(line.substr(wcslen(kKeyTag))), key)) return fail(i, L"备份的键不在 HKEY_CURRENT_USER 之下");
                contents.keys.push_back(key);
            }
            continue;
        }
        if (!marked || contents.version.empty() || contents.keys.empty()) {
            error = L"不是 Kestrune 的注册表备份";
            return false;
        }
        if (line[0] == L'[') {
            bool remove = false;
            std::wstring full;
            if (!regfile::ParseSection(line, remove, full)) return fail(i, L"键名不完整");
            Entry e;
            e.kind = remove ? Entry::DeleteKey : Entry::Key;
            if (!SectionKey(full, e.key)) return fail(i, L"只能恢复 HKEY_CURRENT_USER 之下的键");
            bool inside = false;
            for (const auto& k : contents.keys) inside = inside || Within(e.key, k);
            if (!inside) return fail(i, L"键 " + e.key + L" 不在备份的范围内");
            inKey = !remove;
            contents.entries.push_back(std::move(e));
            continue;
        }
        if (line[0] != L'"' && line[0] != L'@') return fail(i, L"无法识别的内容");
        if (!inKey) return fail(i, L"值不属于任何键");
        const size_t first = i;
        regfile::Value v;
        std::wstring why;
        if (!regfile::ParseValue(lines, i, v, why)) return fail(first, why);
        Entry e;
        e.kind = Entry::Value;
        e.key = contents.entries.back().key;
        e.name = std::move(v.name);
        e.type = v.type;
        e.data = std::move(v.data);
        contents.entries.push_back(std::move(e));
    }
    if (!marked || contents.version.empty() || contents.keys.empty()) {
        error = L"不是 Kestrune 的注册表备份";
        return false;
    }
    return true;
}

bool RegistryBackup::Read(const std::wstring& file, Contents& contents, std::wstring& error) {
    std::string bytes;
    if (!tk::ReadFileBytes(file, bytes)) {
        error = L"无法读取 " + file + L"：" + tk::SystemErrorText(::GetLastError());
        return false;
    }
    std::wstring text;
    if (!regfile::FileText(bytes, text)) {
        error = file + L" 不是 Kestrune 的注册表备份（应为 UTF-16 LE 文本）";
        return false;
    }
    if (!Parse(text, contents, error)) {
        error = file + L"：" + error;
        return false;
    }
    return true;
}

bool RegistryBackup::Apply(const Contents& contents, std::wstring& error) {
    tk::UniqueKey key;
    std::wstring open;
    for (const Entry& e : contents.entries) {
        LONG rc = ERROR_SUCCESS;
        switch (e.kind) {
        case Entry::DeleteKey:
            key.reset();
            open.clear();
            rc = ::RegDeleteTreeW(HKEY_CURRENT_USER, e.key.c_str());
            if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) rc = ::RegDeleteKeyW(HKEY_CURRENT_USER, e.key.c_str());
            if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
            break;
        case Entry::Key:
            rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, e.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                                   nullptr);
            open = e.key;
            break;
        case Entry::Value:
            rc = ::RegSetValueExW(key.get(), e.name.empty() ? nullptr : e.name.c_str(), 0, e.type,
                                  e.data.empty() ? nullptr : e.data.data(), (DWORD)e.data.size());
            break;
        }
        if (rc != ERROR_SUCCESS) {
            error = L"无法恢复 HKEY_CURRENT_USER\\" + e.key + (e.kind == Entry::Value ? L" 的值 " + e.name : L"") +
                    L"：" + tk::SystemErrorText((DWORD)rc);
            return false;
        }
    }
    return true;
}

bool RegistryBackup::Restore(const std::wstring& file, std::wstring& version, std::wstring& error) {
    Contents contents;
    if (!Read(file, contents, error)) return false;
    version = contents.version;
    return Apply(contents, error);
}

bool RegistryBackup::IsBackupFile(const std::wstring& file) {
    tk::UniqueFile h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return false;
    char buf[512];
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return false;
    if (!regfile::StartsAsRegFile(std::string(buf, n))) return false;
    const std::wstring head(reinterpret_cast<const wchar_t*>(buf + 2), (n - 2) / 2);
    return head.find(kMarker) != std::wstring::npos;
}
