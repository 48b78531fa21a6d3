#pragma once
// What every scenario needs around the driver: files and folders of its own
// in the fresh prefix, an IDE for the program to find, and the program
// started with its window shown.
#include <memory>
#include <string>

#include "fixtures/lib/Fixtures.h"
#include "tests/ui/driver/UiDriver.h"

namespace ui {

// Makes the folder and its parents; returns it ending in "\".
std::wstring MakeFolder(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
// The whole file; throws when it cannot be read.
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);

// Registers one fake IDE (by default xe2) for the current user, with the
// fake IDE program and compiler; the program ends at start-up without one.
fx::FakeIde RegisterIde(const std::wstring& version = L"xe2");

// Kestrune started in `workDir` (empty: a folder of its own), its main window
// shown. A message box that comes instead of the window is named in the error.
std::unique_ptr<App> StartKestrune(const std::wstring& workDir = L"", LaunchOptions options = {});

}  // namespace ui
