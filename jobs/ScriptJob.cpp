#include "jobs/ScriptJob.h"

#include <algorithm>
#include <chrono>

#include "environment/DelphiVersion.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

std::wstring RandomScriptName(std::mt19937& random) {
    static const wchar_t* const ranges[3] = {L"0123456789", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                             L"abcdefghijklmnopqrstuvwxyz"};
    static const int sizes[3] = {10, 26, 26};
    std::wstring name;
    for (int i = 0; i < 11; ++i) {
        // The dot goes in before the ninth character, giving eight, a dot and three: 12 characters
        // in all.
        if (i == 8) name += L'.';
        // As the range is drawn first, a given digit comes up with chance 1/30 and a given letter
        // with 1/78.
        int range = std::uniform_int_distribution<int>(0, 2)(random);
        int pick = std::uniform_int_distribution<int>(0, sizes[range] - 1)(random);
        name += ranges[range][pick];
    }
    return name;
}

std::mt19937& ScriptNameRandom() {
    // Seeded on the first call. The language guards that initialisation but not the draws, so
    // callers must not draw from it at the same time.
    static std::mt19937 random([] {
        std::random_device device;
        return device() ^ (unsigned)std::chrono::steady_clock::now().time_since_epoch().count();
    }());
    return random;
}

namespace {

// A path value goes in as a private-use mark that no rewrite can match; it
// takes the mark's place (`late`) once the rewrites are done.
void PutPathLate(std::wstring& text, const std::wstring& placeholder, const std::wstring& value, ReplaceList& late) {
    std::wstring mark(1, (wchar_t)(0xE000 + late.size()));
    late.emplace_back(mark, value);
    text = base::ReplaceAll(text, placeholder, mark);
}

}  // namespace

std::wstring FillScript(const std::wstring& text, const std::wstring& version, const std::wstring& suitePlaceholder,
                        const std::wstring& suite, const ReplaceList& placeholders, const ReplaceList& rewrites,
                        const std::vector<std::wstring>& pathPlaceholders) {
    std::wstring s = text;
    ReplaceList late;
    for (const auto& [from, to] : placeholders) {
        bool isPath = std::find(pathPlaceholders.begin(), pathPlaceholders.end(), from) != pathPlaceholders.end();
        if (isPath) PutPathLate(s, from, to, late);
        else s = base::ReplaceAll(s, from, to);
    }
    PutPathLate(s, suitePlaceholder, suite, late);
    for (const auto& [from, to] : rewrites) s = base::ReplaceAll(s, from, to);
    s = DelphiVersion::ApplyVersionRewrites(version, s);
    for (const auto& [mark, value] : late) s = base::ReplaceAll(s, mark, value);
    return s;
}

bool HasUnsafeBatchChars(const std::wstring& path) { return path.find_first_of(L"&|<>^") != std::wstring::npos; }

std::wstring EscapePercent(const std::wstring& value) { return base::ReplaceAll(value, L"%", L"%%"); }

bool ToScriptCodePage(const std::wstring& path, UINT codePage, std::wstring& out) {
    std::wstring candidate = path;
    if (!base::FitsCodePage(candidate, codePage)) {
        DWORD n = ::GetShortPathNameW(path.c_str(), nullptr, 0);
        if (n == 0) return false;
        std::wstring shortName(n, L'\0');
        n = ::GetShortPathNameW(path.c_str(), shortName.data(), n);
        shortName.resize(n);
        if (n == 0 || !base::FitsCodePage(shortName, codePage)) return false;
        candidate = shortName;
    }
    out = candidate;
    return true;
}

bool ToScriptValue(const std::wstring& path, UINT codePage, std::wstring& out) {
    if (!ToScriptCodePage(path, codePage, out)) return false;
    // Doubling comes after the conversion, because the short name can only be looked up with the
    // real path.
    out = EscapePercent(out);
    return true;
}

std::string LoadResourceBytes(const wchar_t* name) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC res = ::FindResourceW(self, name, RT_RCDATA);
    if (!res) throw base::Exception(std::wstring(L"Resource ") + name + L" not found.");
    HGLOBAL data = ::LoadResource(self, res);
    const char* bytes = data ? static_cast<const char*>(::LockResource(data)) : nullptr;
    if (!bytes) throw base::Exception(std::wstring(L"Resource ") + name + L" cannot be loaded.");
    return std::string(bytes, ::SizeofResource(self, res));
}

std::wstring FilledTemplate(const wchar_t* resource, const std::wstring& version, const std::wstring& suitePlaceholder,
                            const std::wstring& suite, const ReplaceList& placeholders, const ReplaceList& rewrites,
                            const std::vector<std::wstring>& pathPlaceholders) {
    std::wstring text;
    for (const auto& line : base::SplitLines(base::ToWide(LoadResourceBytes(resource), CP_ACP))) text.append(line).append(L"\r\n");
    return FillScript(text, version, suitePlaceholder, suite, placeholders, rewrites, pathPlaceholders);
}

std::wstring BuildDriveTarget() {
    wchar_t buf[4096];
    if (!::QueryDosDeviceW(L"W:", buf, 4096)) return {};
    // The buffer may hold several strings, each ended by a null; this takes the first, which is
    // the mapping in force.
    std::wstring target = buf;
    // A mapped folder reads "\??\C:\folder"; a real drive names its device.
    if (target.rfind(L"\\??\\", 0) == 0) target.erase(0, 4);
    return target;
}

// The identity of a folder: volume and file index, whatever path reaches it.
static bool FolderIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    base::UniqueFile h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h && ::GetFileInformationByHandle(h.get(), &info);
}

bool BuildDriveUsable(const std::wstring& folder) {
    if (::GetFileAttributesW(L"W:\\") == INVALID_FILE_ATTRIBUTES) return true;
    // w: is in use: only a mapping of the suite folder itself (left by an
    // earlier stopped run) may be used again.
    BY_HANDLE_FILE_INFORMATION drive{}, suite{};
    std::wstring suiteRoot = folder;
    // The backslash matters for a bare drive: "D:" means the current folder on D:, "D:\" its root.
    if (!suiteRoot.empty() && suiteRoot.back() != L'\\') suiteRoot += L'\\';
    // If either folder cannot be opened the answer is false, so a drive that cannot be identified
    // is not reused.
    return FolderIdentity(L"W:\\", drive) && FolderIdentity(suiteRoot, suite) &&
           drive.dwVolumeSerialNumber == suite.dwVolumeSerialNumber && drive.nFileIndexHigh == suite.nFileIndexHigh &&
           drive.nFileIndexLow == suite.nFileIndexLow;
}
