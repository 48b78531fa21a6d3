#pragma once
// The registry edit tool's calls that a filled install or uninstall
// template makes, read from its text as the command processor runs it:
// its "set" lines, "%name%" and "%%" expanded, and the tool's own way of
// taking its command line apart.
#include <string>
#include <vector>

#include "registry/ChangeList.h"

// `workingFolder` is the script's current folder ("%cd%"), without a trailing
// backslash. False, with `error` naming the line, for a line the reader
// does not know (only echo, rem, setlocal, set and the tool's calls are
// known) or a call the tool would refuse for its form.
bool ReadRegistryCalls(const std::wstring& script, const std::wstring& workingFolder,
                       std::vector<reg::RegistryCall>& calls, std::wstring& error);
