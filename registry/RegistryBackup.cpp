#include "registry/RegistryBackup.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

const wchar_t kHeader[] = L"Windows Registry Editor Version 5.00";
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

// ---- Writing ----------------------------------------------------------------

std::wstring Escaped(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s) {
        if (c == L'\\' || c == L'"') out += L'\\';
        out += c;
    }
    return out;
}

std::wstring ValueName(const std::wstring& name) { return name.empty() ? L"@" : L"\"" + Escaped(name) + L"\""; }

// A REG_SZ the "name"="text" form gives back byte for byte: one text, its
// terminator, no line break inside.
bool IsPlainText(const std::vector<BYTE>& data) {
    if (data.size() < 2 || data.size() % 2) return false;
    const wchar_t* p = reinterpret_cast<const wchar_t*>(data.data());
    const size_t n = data.size() / 2;
    if (p[n - 1] != L'\0') return false;
    for (size_t i = 0; i + 1 < n; ++i)
        if (p[i] == L'\0' || p[i] == L'\r' || p[i] == L'\n') return false;
    return true;
}

// hex(N): bytes as the registry editor writes them, lines broken before 80
// characters with a trailing "\".
std::wstring HexData(const std::wstring& prefix, DWORD type, const std::vector<BYTE>& data) {
    wchar_t head[16];
    if (type == REG_BINARY)
        std::swprintf(head, 16, L"hex:");
    else
        std::swprintf(head, 16, L"hex(%x):", (unsigned)type);
    std::wstring out = prefix + head;
    size_t lineLength = out.size();
    for (size_t i = 0; i < data.size(); ++i) {
        wchar_t byte[4];
        std::swprintf(byte, 4, L"%02x", data[i]);
        out += byte;
        lineLength += 2;
        if (i + 1 < data.size()) {
            out += L',';
            ++lineLength;
            if (lineLength > 76) {
                out += L"\\\r\n  ";
                lineLength = 2;
            }
        }
    }
    return out;
}

std::wstring ValueLine(const std::wstring& name, DWORD type, const std::vector<BYTE>& data) {
    const std::wstring prefix = ValueName(name) + L"=";
    if (type == REG_SZ && IsPlainText(data)) {
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / 2 - 1);
        return prefix + L"\"" + Escaped(text) + L"\"";
    }
    if (type == REG_DWORD && data.size() == 4) {
        DWORD v;
        std::memcpy(&v, data.data(), 4);
        wchar_t buf[20];
        std::swprintf(buf, 20, L"dword:%08x", (unsigned)v);
        return prefix + buf;
    }
    return HexData(prefix, type, data);
}

void ExportKey(HKEY parent, const std::wstring& path, std::wstring& out) {
    tk::UniqueKey key;
    if (::RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        throw tk::Exception(L"cannot read key HKEY_CURRENT_USER\\" + path);
    out += L"[" + std::wstring(kRoot) + L"\\" + path + L"]\r\n";
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                           &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        throw tk::Exception(L"cannot read key HKEY_CURRENT_USER\\" + path);
    for (DWORD i = 0;; ++i) {
        std::wstring name(maxName + 1, L'\0');
        std::vector<BYTE> data(maxData);
        DWORD nameLen = maxName + 1, size = maxData, type = 0;
        LONG rc = ::RegEnumValueW(key.get(), i, name.data(), &nameLen, nullptr, &type, data.data(), &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {  // it grew meanwhile: measure again
            ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                               &maxData, nullptr, nullptr);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) throw tk::Exception(L"cannot read the values of HKEY_CURRENT_USER\\" + path);
        name.resize(nameLen);
        data.resize(size);
        out += ValueLine(name, type, data) + L"\r\n";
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

// A version name goes into a file name: letters, digits, "." and "_" only.
bool IsSafeName(const std::wstring& s) {
    if (s.empty()) return false;
    for (wchar_t c : s)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
              c == L'_'))
            return false;
    return true;
}

bool MakeFolders(const std::wstring& folder) {
    if (tk::DirectoryExists(folder)) return true;
    std::wstring path = folder;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 2 && !MakeFolders(path.substr(0, slash))) return false;
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string Utf16File(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// Whether the file begins as our backups begin.
bool LooksLikeBackup(const std::wstring& file) {
    tk::UniqueFile h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return false;
    char buf[512];
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr) || n < 2 || buf[0] != '\xFF' || buf[1] != '\xFE')
        return false;
    std::wstring head(reinterpret_cast<const wchar_t*>(buf + 2), (n - 2) / 2);
    return StartsWith(head, kHeader) && head.find(kMarker) != std::wstring::npos;
}

// Keeps the newest `keep` backups of the folder, `written` among them.
void Prune(const std::wstring& folder, size_t keep, const std::wstring& written) {
    struct Found {
        FILETIME written;
        std::wstring name;
    };
    std::vector<Found> found;
    WIN32_FIND_DATAW fd;
    tk::UniqueFind find(::FindFirstFileW((folder + L"*.reg").c_str(), &fd));
    if (!find) return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (folder + fd.cFileName == written) continue;
        if (LooksLikeBackup(folder + fd.cFileName)) found.push_back({fd.ftLastWriteTime, fd.cFileName});
    } while (::FindNextFileW(find.get(), &fd));
    // Newest first; names break ties of the same second.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        LONG t = ::CompareFileTime(&a.written, &b.written);
        return t != 0 ? t > 0 : a.name > b.name;
    });
    for (size_t i = keep ? keep - 1 : 0; i < found.size(); ++i) ::DeleteFileW((folder + found[i].name).c_str());
}

// ---- Reading ----------------------------------------------------------------

bool HexDigit(wchar_t c, int& v) {
    if (c >= L'0' && c <= L'9') v = c - L'0';
    else if (c >= L'a' && c <= L'f') v = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') v = c - L'A' + 10;
    else return false;
    return true;
}

bool ParseHexBytes(const std::wstring& s, std::vector<BYTE>& out) {
    out.clear();
    size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
    };
    skip();
    if (i == s.size()) return true;
    for (;;) {
        skip();
        int hi, lo;
        if (i + 1 >= s.size() || !HexDigit(s[i], hi) || !HexDigit(s[i + 1], lo)) return false;
        out.push_back((BYTE)(hi * 16 + lo));
        i += 2;
        skip();
        if (i == s.size()) return true;
        if (s[i] != L',') return false;
        ++i;
    }
}

// "name" or @ at the start of `line`; `pos` ends after the "=".
bool ParseValueName(const std::wstring& line, size_t& pos, std::wstring& name) {
    name.clear();
    if (line[0] == L'@') {
        pos = 1;
    } else {
        pos = 1;
        for (;; ++pos) {
            if (pos >= line.size()) return false;
            wchar_t c = line[pos];
            if (c == L'\\' && pos + 1 < line.size()) {
                name += line[++pos];
            } else if (c == L'"') {
                ++pos;
                break;
            } else {
                name += c;
            }
        }
    }
    if (pos >= line.size() || line[pos] != L'=') return false;
    ++pos;
    return true;
}

bool ParseString(const std::wstring& s, std::vector<BYTE>& out) {
    if (s.empty() || s[0] != L'"') return false;
    std::wstring text;
    size_t i = 1;
    for (;; ++i) {
        if (i >= s.size()) return false;
        if (s[i] == L'\\' && i + 1 < s.size()) {
            text += s[++i];
        } else if (s[i] == L'"') {
            break;
        } else {
            text += s[i];
        }
    }
    if (!tk::Trim(s.substr(i + 1)).empty()) return false;
    text.push_back(L'\0');
    out.assign(reinterpret_cast<const BYTE*>(text.data()),
               reinterpret_cast<const BYTE*>(text.data()) + text.size() * sizeof(wchar_t));
    return true;
}

// A key path as a section names it; false for any root but the current user's.
bool SectionKey(const std::wstring& full, std::wstring& key) {
    const std::wstring root = std::wstring(kRoot) + L"\\";
    if (full.size() <= root.size() || Upper(full.substr(0, root.size())) != root) return false;
    key = TrimSlashes(full.substr(root.size()));
    return !key.empty();
}

}  // namespace

std::wstring RegistryBackup::DefaultFolder() {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buf, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return L"";
    std::wstring folder(buf, n);
    if (folder.back() != L'\\') folder += L'\\';
    return folder + L"Kestrune\\Backups\\";
}

std::wstring RegistryBackup::ExportText(const std::wstring& version, const std::vector<std::wstring>& keys) {
    const std::vector<std::wstring> covered = OutermostKeys(keys);
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    wchar_t made[64];
    std::swprintf(made, 64, L"; made: %04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    std::wstring out = std::wstring(kHeader) + L"\r\n\r\n" + kMarker + L"\r\n" + kVersionTag + version + L"\r\n" +
                       made + L"\r\n";
    for (const auto& key : covered) out += std::wstring(kKeyTag) + kRoot + L"\\" + key + L"\r\n";
    out += L"\r\n";
    for (const auto& key : covered) {
        // The key goes first, so that what was made since goes with it.
        out += L"[-" + std::wstring(kRoot) + L"\\" + key + L"]\r\n\r\n";
        if (KeyExists(key)) ExportKey(HKEY_CURRENT_USER, key, out);
    }
    return out;
}

std::wstring RegistryBackup::Backup(const std::wstring& version, const std::vector<std::wstring>& keys,
                                    const std::wstring& folderIn, std::wstring& error) {
    error.clear();
    if (!IsSafeName(version)) {
        error = L"版本名不能用作文件名：" + version;
        return L"";
    }
    std::wstring folder = folderIn;
    if (folder.empty()) {
        error = L"找不到本地应用数据目录（LOCALAPPDATA）";
        return L"";
    }
    if (folder.back() != L'\\') folder += L'\\';
    if (!MakeFolders(folder)) {
        error = L"无法创建备份目录 " + folder + L"：" + tk::SystemErrorText(::GetLastError());
        return L"";
    }
    std::wstring text;
    try {
        text = ExportText(version, keys);
    } catch (const tk::Exception& e) {
        error = e.Message();
        return L"";
    }

    SYSTEMTIME now;
    ::GetLocalTime(&now);
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"-%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond);
    const std::wstring base = folder + version + stamp;
    // Written whole under a name of its own, then given its name: a backup
    // that is there is complete.
    const std::wstring temp = base + L".tmp";
    try {
        tk::WriteFileBytes(temp, Utf16File(text));
    } catch (const tk::Exception& e) {
        ::DeleteFileW(temp.c_str());
        error = e.Message();
        return L"";
    }
    for (int n = 1; n < 1000; ++n) {
        std::wstring file = base + (n == 1 ? L"" : L"-" + std::to_wstring(n)) + L".reg";
        if (::MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
            Prune(folder, kKeep, file);
            return file;
        }
        DWORD e = ::GetLastError();
        if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) {
            error = L"无法保存备份 " + file + L"：" + tk::SystemErrorText(e);
            break;
        }
    }
    if (error.empty()) error = L"无法保存备份 " + base + L".reg";
    ::DeleteFileW(temp.c_str());
    return L"";
}

bool RegistryBackup::Parse(const std::wstring& text, Contents& contents, std::wstring& error) {
    contents = {};
    const std::vector<std::wstring> lines = tk::SplitLines(text);
    auto fail = [&](size_t line, const std::wstring& why) {
        error = L"第 " + std::to_wstring(line + 1) + L" 行：" + why;
        return false;
    };
    if (lines.empty() || lines[0] != kHeader) {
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
            size_t close = line.rfind(L']');
            if (close == std::wstring::npos || close < 2) return fail(i, L"键名不完整");
            bool remove = line[1] == L'-';
            Entry e;
            e.kind = remove ? Entry::DeleteKey : Entry::Key;
            if (!SectionKey(line.substr(remove ? 2 : 1, close - (remove ? 2 : 1)), e.key))
                return fail(i, L"只能恢复 HKEY_CURRENT_USER 之下的键");
            bool inside = false;
            for (const auto& k : contents.keys) inside = inside || Within(e.key, k);
            if (!inside) return fail(i, L"键 " + e.key + L" 不在备份的范围内");
            inKey = !remove;
            contents.entries.push_back(std::move(e));
            continue;
        }
        if (line[0] != L'"' && line[0] != L'@') return fail(i, L"无法识别的内容");
        if (!inKey) return fail(i, L"值不属于任何键");
        Entry e;
        e.kind = Entry::Value;
        e.key = contents.entries.back().key;
        size_t pos = 0;
        if (!ParseValueName(line, pos, e.name)) return fail(i, L"值名不完整");
        std::wstring data = line.substr(pos);
        const size_t first = i;
        if (StartsWith(data, L"hex")) {
            // Long data runs on over lines that end in "\".
            while (!data.empty() && data.back() == L'\\') {
                data.pop_back();
                if (++i >= lines.size()) return fail(first, L"数据不完整");
                data += tk::Trim(lines[i]);
            }
            size_t colon = data.find(L':');
            if (colon == std::wstring::npos) return fail(first, L"数据类型不完整");
            std::wstring kind = data.substr(0, colon);
            if (kind == L"hex") {
                e.type = REG_BINARY;
            } else if (kind.size() > 5 && StartsWith(kind, L"hex(") && kind.back() == L')') {
                e.type = 0;
                for (size_t k = 4; k + 1 < kind.size(); ++k) {
                    int v;
                    if (!HexDigit(kind[k], v)) return fail(first, L"数据类型无效");
                    e.type = e.type * 16 + v;
                }
            } else {
                return fail(first, L"数据类型无效");
            }
            if (!ParseHexBytes(data.substr(colon + 1), e.data)) return fail(first, L"十六进制数据无效");
        } else if (StartsWith(data, L"dword:")) {
            std::wstring digits = tk::Trim(data.substr(6));
            if (digits.size() != 8) return fail(i, L"DWORD 数据无效");
            DWORD v = 0;
            for (wchar_t c : digits) {
                int d;
                if (!HexDigit(c, d)) return fail(i, L"DWORD 数据无效");
                v = v * 16 + d;
            }
            e.type = REG_DWORD;
            e.data.assign(reinterpret_cast<const BYTE*>(&v), reinterpret_cast<const BYTE*>(&v) + 4);
        } else {
            e.type = REG_SZ;
            if (!ParseString(data, e.data)) return fail(i, L"字符串数据无效");
        }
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
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE' || bytes.size() % 2) {
        error = file + L" 不是 Kestrune 的注册表备份（应为 UTF-16 LE 文本）";
        return false;
    }
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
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
