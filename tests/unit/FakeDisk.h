#pragma once
// A disk of the test's own, in memory: what the engine writes, deletes and
// makes there, and nothing on the real disk. A file is written only into a
// folder that was made; a file the test marks busy is not deleted, as one
// a program still holds.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Text.h"
#include "files/Disk.h"

class FakeDisk : public Disk {
public:
    std::map<std::wstring, std::string> files;  // by path as written
    std::set<std::wstring> folders;             // by path, without a trailing "\"
    std::set<std::wstring> busy;                // files not to be deleted
    std::set<std::wstring> unmakeable;          // folders MakeFolders fails on
    std::vector<std::wstring> deletedFiles;     // in order

    void Write(const std::wstring& path, std::string_view bytes) override {
        if (!HasFolder(base::FolderOf(path))) throw base::Exception(L"no folder for " + path);
        files[Find(path)] = std::string(bytes);
    }
    bool Delete(const std::wstring& path) override {
        const std::wstring at = Find(path);
        if (!files.count(at)) return true;
        if (busy.count(at)) return false;
        files.erase(at);
        deletedFiles.push_back(at);
        return true;
    }
    bool Exists(const std::wstring& path) override { return files.count(Find(path)) > 0; }
    bool MakeFolders(const std::wstring& path) override {
        std::wstring folder = Trimmed(path);
        if (unmakeable.count(folder)) return false;
        for (; !folder.empty() && folder.back() != L':'; folder = Trimmed(base::FolderOf(folder)))
            folders.insert(folder);
        return true;
    }

    bool HasFolder(const std::wstring& path) const {
        const std::wstring folder = base::LowerAscii(Trimmed(path));
        for (const auto& f : folders)
            if (base::LowerAscii(f) == folder) return true;
        return false;
    }
    // The text of a file (its bytes in the ANSI code page), empty when none.
    std::wstring Text(const std::wstring& path) const {
        auto it = files.find(Find(path));
        return it == files.end() ? std::wstring() : base::ToWide(it->second, CP_ACP);
    }

private:
    static std::wstring Trimmed(std::wstring path) {
        while (!path.empty() && path.back() == L'\\') path.pop_back();
        return path;
    }
    // The file's name as first written, letter case aside, as a disk finds it.
    std::wstring Find(const std::wstring& path) const {
        const std::wstring lower = base::LowerAscii(path);
        for (const auto& [name, bytes] : files)
            if (base::LowerAscii(name) == lower) return name;
        return path;
    }
};
