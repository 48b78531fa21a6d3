#pragma once
// The pure pieces of a script job: names, the filling of a template, and
// the values that may safely go into a batch script.
#include <windows.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

// Placeholder or rewrite pairs: every "first" of the text becomes "second".
using ReplaceList = std::vector<std::pair<std::wstring, std::wstring>>;

// Eight characters, a dot, three characters; each drawn from the digits,
// the capitals or the small letters, the range first, with equal chance.
std::wstring RandomScriptName(std::mt19937& random);
// The program's generator, seeded once per start.
std::mt19937& ScriptNameRandom();

// The template text with its placeholders and rewrites applied, then the
// version's own rewrites ("\DCU" to "\DCP" for d7, no platform level
// below BDS number 16). The suite folder goes into `suitePlaceholder`.
// Values must already be in their script form. The suite folder and the
// values of `pathPlaceholders` (folders and files of the user's) are put in
// after the rewrites, so that a suite under "C:\Win32Libs" or "D:\DCU"
// still names its own folder.
std::wstring FillScript(const std::wstring& text, const std::wstring& version, const std::wstring& suitePlaceholder,
                        const std::wstring& suite, const ReplaceList& placeholders, const ReplaceList& rewrites,
                        const std::vector<std::wstring>& pathPlaceholders = {});

// Characters that the install script's quoting cannot carry safely: it
// places folder arguments partly outside quotes, where they would split or
// redirect its commands.
bool HasUnsafeBatchChars(const std::wstring& path);

// A folder or file path in the form a script line needs: "%" doubled, so
// that nothing of it is expanded as a variable, and in the script's code
// page (the short name when the long one does not fit it). False when no
// form fits.
bool ToScriptValue(const std::wstring& path, UINT codePage, std::wstring& out);
// The same without the doubling, for script writers that quote and escape
// values themselves.
bool ToScriptCodePage(const std::wstring& path, UINT codePage, std::wstring& out);
// "%" doubled; for values that are not paths.
std::wstring EscapePercent(const std::wstring& value);

// The bytes of an RCDATA resource of this program.
std::string LoadResourceBytes(const wchar_t* name);
// A template as the program carries it (an RCDATA resource, CR LF lines),
// filled as FillScript fills it.
std::wstring FilledTemplate(const wchar_t* resource, const std::wstring& version, const std::wstring& suitePlaceholder,
                            const std::wstring& suite, const ReplaceList& placeholders, const ReplaceList& rewrites,
                            const std::vector<std::wstring>& pathPlaceholders = {});

// Where drive w: points now: empty when it is free, otherwise the folder it
// maps (or the device of a real drive). The compile script maps w:.
std::wstring BuildDriveTarget();
// True when w: is free or maps `folder` itself.
bool BuildDriveUsable(const std::wstring& folder);
