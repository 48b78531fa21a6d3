/*
 * Passes each disk operation on to the base and folder helpers, except deletion, whose outcome is
 * judged here.
 */
#include "files/Disk.h"

#include <windows.h>

#include "base/Text.h"
#include "files/Folders.h"

namespace {

class Real : public Disk {
public:
    void Write(const std::wstring& path, std::string_view bytes) override { base::WriteFileBytes(path, bytes); }
    bool Delete(const std::wstring& path) override {
        if (::DeleteFileW(path.c_str())) return true;
        // Read before FileExists runs, since its system calls could replace the error. A file in
        // use gives false without a further look.
        const DWORD error = ::GetLastError();
        const bool inUse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        return !inUse && !base::FileExists(path);
    }
    bool Exists(const std::wstring& path) override { return base::FileExists(path); }
    bool MakeFolders(const std::wstring& path) override { return Folders::MakeFolders(path); }
};

}  // namespace

Disk& RealDisk() {
    static Real real;
    return real;
}
