#pragma once
// The check of what an IDE will load, for one installed IDE: its 32-bit
// IDE and, where installed, its 64-bit IDE, each with the files Kestrune put
// in place for it; and what an install would put back in its registry
// settings (a value another tool or the user changed since). It only reads.
#include <string>
#include <vector>

#include "environment/IdeDiscovery.h"
#include "environment/PackageLoad.h"

struct IdeLoadReport {
    std::wstring ide;  // load::IdeName
    load::Result result;
};

// `suiteFolder`: the folder the install registered (no trailing backslash);
// empty when none is noted: then no package counts as the suite's.
std::vector<load::Ide> LoadTargets(const InstalledIde& ide, const std::wstring& suiteFolder);
std::vector<IdeLoadReport> CheckLoads(const InstalledIde& ide, const std::wstring& suiteFolder);

// The noted install's registry values as they are now against what an
// install from the noted folder leaves: one drift finding per value that
// differs. None without a note.
std::vector<load::Finding> RegistryDrift(const InstalledIde& ide);

// Every report's packages the IDE will not load.
int NotLoaded(const std::vector<IdeLoadReport>& reports);
