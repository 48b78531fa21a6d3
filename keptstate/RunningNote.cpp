#include "keptstate/RunningNote.h"

#include <windows.h>

#include "keptstate/KeptSettings.h"
#include "base/Text.h"
#include "registry/Registry.h"

namespace {

// Lines: the operation, the versions (one line, "、" between them), then
// one backup file per line.
std::wstring Text(const RunningNote& note) {
    // The versions line is written even when it is empty, so that the backups start at the third
    // line, where Read looks for them.
    std::wstring versions;
    for (const auto& v : note.versions) versions += (versions.empty() ? L"" : L"、") + v;
    std::wstring text = note.operation + L"\n" + versions;
    for (const auto& b : note.backups) text += L"\n" + b;
    return text;
}

}  // namespace

bool RunningNote::Write(const RunningNote& note) {
    return reg::WriteValue(HKEY_CURRENT_USER, KeptSettingsStore::kKey, kValue, reg::TextValue(Text(note))) ==
           ERROR_SUCCESS;
}

void RunningNote::Remove() { reg::DeleteValue(HKEY_CURRENT_USER, KeptSettingsStore::kKey, kValue); }

RunningNote RunningNote::Take() {
    RunningNote note = Read();
    if (!note.operation.empty()) Remove();
    return note;
}

void RunningNote::AddBackup(const std::wstring& file) {
    RunningNote note = Read();
    if (note.operation.empty()) return;
    note.backups.push_back(file);
    Write(note);
}

RunningNote RunningNote::Read() {
    RunningNote note;
    reg::RegValue value;
    if (reg::ReadValue(HKEY_CURRENT_USER, KeptSettingsStore::kKey, kValue, value) != ERROR_SUCCESS ||
        value.type != REG_SZ)
        return note;
    std::vector<std::wstring> lines = base::SplitLines(reg::TextOf(value));
    if (lines.empty() || lines[0].empty()) return note;
    note.operation = lines[0];
    if (lines.size() > 1) {
        const std::wstring& v = lines[1];
        for (size_t start = 0; start < v.size();) {
            size_t end = v.find(L'、', start);
            if (end == std::wstring::npos) end = v.size();
            if (end > start) note.versions.push_back(v.substr(start, end - start));
            start = end + 1;
        }
    }
    for (size_t i = 2; i < lines.size(); ++i)
        if (!lines[i].empty()) note.backups.push_back(lines[i]);
    return note;
}

std::wstring RunningNote::Message() const {
    std::wstring versions;
    for (const auto& v : this->versions) versions += (versions.empty() ? L"" : L"、") + v;
    std::wstring text = L"上次Kestrune的" + operation + L"工作（Dev的" + versions + L"版本）没有正常结束，已被中断。";
    if (backups.empty()) return text + L"请重新" + operation + L"。";
    text += L"IDE的注册表设置可能只改了一部分，请先用" + operation + L"前的备份恢复，再重新" + operation + L"：";
    for (const auto& b : backups) text += L"\r\nKestrune restore --yes \"" + b + L"\"";
    return text;
}
