#include "registry/RegistryBackup.h"

#include <cwchar>

#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "registry/RegFile.h"

namespace {

// ExportText writes these lines and Parse looks for the same text, so changing one of them makes
// backups already on disk unreadable.
const wchar_t kMarker[] = L"; Kestrune registry backup";
const wchar_t kVersionTag[] = L"; version: ";
const wchar_t kKeyTag[] = L"; key: ";
const wchar_t kEndLine[] = L"; end of Kestrune registry backup";
const wchar_t kRoot[] = L"HKEY_CURRENT_USER";

bool StartsWith(const std::wstring& s, const std::wstring& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The keys to write: each once, none that lies below another of the set.
std::vector<std::wstring> OutermostKeys(const std::vector<std::wstring>& keys) {
    std::vector<std::wstring> out;
    for (const auto& raw : keys) {
        std::wstring key = reg::TrimKey(raw);
        if (key.empty()) continue;
        bool covered = false;
        for (const auto& other : keys) {
            std::wstring o = reg::TrimKey(other);
            if (!o.empty() && reg::UpperName(o) != reg::UpperName(key) && reg::IsWithin(key, o)) covered = true;
        }
        for (const auto& done : out)
            if (reg::UpperName(done) == reg::UpperName(key)) covered = true;
        if (!covered) out.push_back(key);
    }
    return out;
}

void ExportKey(const std::wstring& path, std::wstring& out) {
    reg::KeyContents contents;
    if (!reg::ReadKey(HKEY_CURRENT_USER, path, contents)) throw base::Exception(L"cannot read key HKEY_CURRENT_USER\\" + path);
    out += regfile::KeyLine(std::wstring(kRoot) + L"\\" + path) + L"\r\n";
    for (const auto& [name, value] : contents.values) out += regfile::ValueLine(name, value) + L"\r\n";
    out += L"\r\n";
    for (const auto& child : contents.subkeys) ExportKey(path + L"\\" + child, out);
}

// ---- Reading ----------------------------------------------------------------

// A key path as a section names it; false for any root but the current user's.
bool SectionKey(const std::wstring& full, std::wstring& key) {
    const std::wstring root = std::wstring(kRoot) + L"\\";
    if (full.size() <= root.size() || reg::UpperName(full.substr(0, root.size())) != root) return false;
    key = reg::TrimKey(full.substr(root.size()));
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
        if (reg::KeyExists(HKEY_CURRENT_USER, key)) ExportKey(key, out);
    }
    return out + kEndLine + L"\r\n";
}

bool RegistryBackup::Parse(const std::wstring& text, Contents& contents, Problem& problem) {
    contents = {};
    const std::vector<std::wstring> lines = base::SplitLines(text);
    auto fail = [&](const std::wstring& why, const std::wstring& english) {
        problem = {why, english};
        return false;
    };
    auto failAt = [&](size_t line, const std::wstring& why, const std::wstring& english) {
        const std::wstring n = std::to_wstring(line + 1);
        return fail(L"第 " + n + L" 行：" + why, L"line " + n + L": " + english);
    };
    if (lines.empty() || lines[0] != regfile::kHeader)
        return fail(L"不是注册表编辑器的导出文件", L"not a registry editor file");
    bool marked = false, inKey = false, ended = false;
    size_t nextKey = 0;  // the covered key whose "[-key]" comes next
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring line = base::Trim(lines[i]);
        if (line.empty()) continue;
        if (ended) return failAt(i, L"结束行之后还有内容", L"there is more after the end line");
        if (line[0] == L';') {
            if (line == kEndLine && marked) {
                ended = true;
                continue;
            }
            // Our own lines count only before the first key.
            if (!contents.entries.empty()) continue;
            if (line == kMarker) marked = true;
            else if (StartsWith(line, kVersionTag)) contents.version = base::Trim(line.substr(wcslen(kVersionTag)));
            else if (StartsWith(line, kKeyTag)) {
                std::wstring key;
                if (!SectionKey(base::Trim(line.substr(wcslen(kKeyTag))), key))
                    return failAt(i, L"备份的键不在 HKEY_CURRENT_USER 之下", L"a covered key is not below HKEY_CURRENT_USER");
                contents.keys.push_back(key);
            }
            continue;
        }
        if (!marked || contents.version.empty())
            return fail(L"不是 Kestrune 的注册表备份（没有备份的标记行）", L"not a Kestrune registry backup (no marker lines)");
        if (contents.keys.empty()) return fail(L"备份没有声明任何键", L"the backup declares no key");
        if (contents.entries.empty() && OutermostKeys(contents.keys).size() != contents.keys.size())
            return fail(L"备份声明的键有重复或互相包含", L"the keys the backup declares repeat or hold each other");
        if (line[0] == L'[') {
            bool remove = false;
            std::wstring full;
            if (!regfile::ParseSection(line, remove, full)) return failAt(i, L"键名不完整", L"the key's name does not close");
            Entry e;
            e.kind = remove ? Entry::DeleteKey : Entry::Key;
            if (!SectionKey(full, e.key))
                return failAt(i, L"只能恢复 HKEY_CURRENT_USER 之下的键", L"only keys below HKEY_CURRENT_USER are restored");
            if (remove) {
                // Each covered key in turn, as the backup writes them.
                if (nextKey >= contents.keys.size() || reg::UpperName(e.key) != reg::UpperName(contents.keys[nextKey]))
                    return failAt(i, L"键 " + e.key + L" 不是此处应有的备份键",
                                  L"the key " + e.key + L" is not the covered key due here");
                ++nextKey;
            } else if (nextKey == 0 || !reg::IsWithin(e.key, contents.keys[nextKey - 1])) {
                return failAt(i, L"键 " + e.key + L" 不在备份的范围内",
                              L"the key " + e.key + L" lies outside the key the backup covers there");
            }
            inKey = !remove;
            contents.entries.push_back(std::move(e));
            continue;
        }
        if (line[0] != L'"' && line[0] != L'@') return failAt(i, L"无法识别的内容", L"this is no key and no value");
        if (!inKey) return failAt(i, L"值不属于任何键", L"a value outside any key");
        const size_t first = i;
        Entry e;
        e.kind = Entry::Value;
        e.key = contents.entries.back().key;
        std::wstring why;
        if (!regfile::ParseValue(lines, i, e.name, e.value, why)) return failAt(first, why, L"the value does not read");
        contents.entries.push_back(std::move(e));
    }
    if (!marked || contents.version.empty())
        return fail(L"不是 Kestrune 的注册表备份（没有备份的标记行）", L"not a Kestrune registry backup (no marker lines)");
    if (contents.keys.empty()) return fail(L"备份没有声明任何键", L"the backup declares no key");
    if (nextKey < contents.keys.size())
        return fail(L"文件不完整：缺少键 " + contents.keys[nextKey] + L" 的内容",
                    L"the file is incomplete: the key " + contents.keys[nextKey] + L" is missing");
    if (!ended)
        return fail(L"文件不完整：没有备份的结束行（被截断，或不是 Kestrune 这一版写的备份）",
                    L"the file is incomplete: it lacks the backup's end line (cut short, or not written by this "
                    L"Kestrune)");
    return true;
}

bool RegistryBackup::Read(const std::wstring& file, Contents& contents, Problem& problem) {
    std::string bytes;
    if (!base::ReadFileBytes(file, bytes)) {
        const DWORD code = ::GetLastError();
        problem = {L"无法读取：" + base::SystemErrorText(code), L"it cannot be read (error " + std::to_wstring(code) + L")"};
        return false;
    }
    std::wstring text;
    if (!regfile::FileText(bytes, text)) {
        problem = {L"不是 Kestrune 的注册表备份（应为 UTF-16 LE 文本）",
                   L"not a Kestrune registry backup (it must be UTF-16 LE text)"};
        return false;
    }
    return Parse(text, contents, problem);
}

bool RegistryBackup::CoversOnly(const Contents& contents, const std::vector<std::wstring>& allowed, Problem& problem) {
    for (const auto& key : contents.keys) {
        bool known = false;
        for (const auto& a : allowed) known = known || reg::UpperName(reg::TrimKey(a)) == reg::UpperName(key);
        if (!known) {
            problem = {L"键 HKEY_CURRENT_USER\\" + key + L" 不是 Kestrune 为Dev的" + contents.version + L"版本备份的键",
                       L"the key HKEY_CURRENT_USER\\" + key + L" is none of the keys Kestrune backs up for " +
                           contents.version};
            return false;
        }
    }
    return true;
}

namespace {

// The entries written in order; false with the entry that failed described.
bool Write(const RegistryBackup::Contents& contents, RegistryBackup::Problem& problem) {
    using Entry = RegistryBackup::Entry;
    for (const Entry& e : contents.entries) {
        LONG rc = ERROR_SUCCESS;
        switch (e.kind) {
        case Entry::DeleteKey: rc = reg::DeleteTree(HKEY_CURRENT_USER, e.key); break;
        case Entry::Key: rc = reg::CreateKey(HKEY_CURRENT_USER, e.key); break;
        case Entry::Value: rc = reg::WriteValue(HKEY_CURRENT_USER, e.key, e.name, e.value); break;
        }
        if (rc != ERROR_SUCCESS) {
            const bool value = e.kind == Entry::Value;
            problem = {L"无法写入 HKEY_CURRENT_USER\\" + e.key + (value ? L" 的值 " + e.name : L"") + L"：" +
                           base::SystemErrorText((DWORD)rc),
                       L"cannot write HKEY_CURRENT_USER\\" + e.key + (value ? L" value " + e.name : L"") +
                           L" (error " + std::to_wstring(rc) + L")"};
            return false;
        }
    }
    return true;
}

}  // namespace

bool RegistryBackup::Apply(const Contents& contents, Problem& problem, bool& putBack) {
    putBack = false;
    // What is there now, read back as a backup of it reads.
    Contents before;
    try {
        if (!Parse(ExportText(contents.version, contents.keys), before, problem)) return false;
    } catch (const base::Exception& e) {
        problem = {L"无法读取恢复前的注册表设置：" + e.Message(), L"the keys as they are now cannot be read"};
        return false;
    }
    if (Write(contents, problem)) return true;
    Problem again;
    putBack = Write(before, again);
    if (!putBack) {
        problem.text += L"；恢复前的状态也无法写回（" + again.text + L"）";
        problem.english += L"; the state before could not be put back either (" + again.english + L")";
    }
    return false;
}

bool RegistryBackup::Restore(const std::wstring& file, std::wstring& version, Problem& problem) {
    Contents contents;
    if (!Read(file, contents, problem)) return false;
    // Set as soon as the file reads well, so the caller has the version even when applying it
    // fails.
    version = contents.version;
    bool putBack = false;
    return Apply(contents, problem, putBack);
}

bool RegistryBackup::IsBackupFile(const std::wstring& file) {
    base::UniqueFile h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return false;
    char buf[512];
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return false;
    if (!regfile::StartsAsRegFile(std::string(buf, n))) return false;
    const std::wstring head(reinterpret_cast<const wchar_t*>(buf + 2), (n - 2) / 2);
    return head.find(kMarker) != std::wstring::npos;
}
