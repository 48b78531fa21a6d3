#include "tests/ui/driver/Scenario.h"

#include <map>

#include "toolkit/UniqueHandle.h"

namespace ui {

std::wstring MakeFolder(const std::wstring& path) {
    std::wstring p = path;
    if (p.empty() || p.back() != L'\\') p += L'\\';
    for (size_t i = 3; i < p.size(); ++i)
        if (p[i] == L'\\') {
            std::wstring part = p.substr(0, i);
            if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
                throw DriverError("cannot make folder " + Narrow(part));
        }
    return p;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    tk::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD done = 0;
    if (!f || !::WriteFile(f.get(), bytes.data(), (DWORD)bytes.size(), &done, nullptr) || done != bytes.size())
        throw DriverError("cannot write " + Narrow(path));
}

std::string ReadBytes(const std::wstring& path) {
    tk::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!f) throw DriverError("cannot read " + Narrow(path));
    std::string out;
    char buf[65536];
    DWORD got = 0;
    while (::ReadFile(f.get(), buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
    return out;
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void RegisterIde(const std::wstring& version) {
    static const std::map<std::wstring, std::wstring> keys = {
        {L"d7", L"Software\\Borland\\Delphi\\7.0"},      {L"d2007", L"Software\\Borland\\BDS\\5.0"},
        {L"d2010", L"Software\\CodeGear\\BDS\\7.0"},     {L"xe", L"Software\\Embarcadero\\BDS\\8.0"},
        {L"xe2", L"Software\\Embarcadero\\BDS\\9.0"},    {L"xe3", L"Software\\Embarcadero\\BDS\\10.0"},
        {L"xe4", L"Software\\Embarcadero\\BDS\\11.0"},   {L"xe5", L"Software\\Embarcadero\\BDS\\12.0"},
    };
    auto key = keys.find(version);
    if (key == keys.end()) throw DriverError("no such IDE version: " + Narrow(version));
    bool old = version == L"d7" || version == L"d2007" || version == L"d2010";
    // Discovery only asks that the file exists; any program of ours will do.
    std::wstring bin = MakeFolder(L"C:\\kt\\ide\\" + version + L"\\bin");
    std::wstring exe = bin + (old ? L"delphi32.exe" : L"bds.exe");
    std::wstring self = BinDir() + L"Kestrune.exe";
    if (!::CopyFileW(self.c_str(), exe.c_str(), FALSE)) throw DriverError("cannot copy to " + Narrow(exe));

    tk::UniqueKey k;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key->second.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                          nullptr, k.put(), nullptr) != ERROR_SUCCESS ||
        ::RegSetValueExW(k.get(), L"App", 0, REG_SZ, reinterpret_cast<const BYTE*>(exe.c_str()),
                         (DWORD)((exe.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw DriverError("cannot register " + Narrow(version));
}

std::unique_ptr<App> StartKestrune(const std::wstring& workDir, LaunchOptions options) {
    options.workDir = workDir.empty() ? MakeFolder(L"C:\\kt\\work") : workDir;
    auto app = std::make_unique<App>(options);
    if (!app->WaitMainWindow()) {
        std::string why = app->Running() ? "did not show its window in time" : "ended before its window showed";
        for (const Window& d : app->Dialogs()) why += "; " + MessageBoxWindow(d).Describe();
        throw DriverError("Kestrune " + why);
    }
    return app;
}

}  // namespace ui
