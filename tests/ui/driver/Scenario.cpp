#include "tests/ui/driver/Scenario.h"

#include "toolkit/UniqueHandle.h"

namespace ui {

std::wstring MakeFolder(const std::wstring& path) {
    std::wstring p = path;
    if (p.empty() || p.back() != L'\\') p += L'\\';
    fx::CreateFolders(p);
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

fx::FakeIde RegisterIde(const std::wstring& version) { return fx::RegisterFakeIde(version); }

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
