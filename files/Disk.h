#pragma once
// What the job engine does with files of its own, through one door: the
// disk itself, or a test's picture of one (so that an engine test needs no
// suite tree). It writes its scripts and the registry edit tool, deletes
// them and what a stopped step had begun, and makes the folders the
// compilers write into.
#include <string>
#include <string_view>

class Disk {
public:
    virtual ~Disk() = default;
    // The whole file, made or replaced; throws base::Exception when it
    // cannot be written.
    virtual void Write(const std::wstring& path, std::string_view bytes) = 0;
    // True when the file is gone, or was never there; false while it is
    // there (in use, or not to be deleted).
    virtual bool Delete(const std::wstring& path) = 0;
    // A file, not a folder.
    virtual bool Exists(const std::wstring& path) = 0;
    // The folder and those above it that are missing; true when it exists
    // afterwards.
    virtual bool MakeFolders(const std::wstring& path) = 0;
};

// The disk itself.
Disk& RealDisk();
