/*
 * Walks a script line by line, as the command processor would, and collects the registry calls it
 * makes without running it. Each line is expanded with the variables set by the lines above it,
 * then judged by its first word. Tool lines go through the tool's own splitter and ReadCall, so
 * both read the same operands. The first line that cannot be read ends the walk, and calls found
 * before it stay in the list.
 */
#include "scripts/ScriptCalls.h"

#include <windows.h>

#include <map>

#include "registry/ToolArguments.h"
#include "base/Text.h"

namespace {

// Batch-file expansion of one line: "%%" is "%", "%0".."%9" and "%*" are the
// script's arguments (it has none), "%name%" is the variable or nothing.
std::wstring Expand(const std::wstring& line, const std::map<std::wstring, std::wstring>& vars) {
    std::wstring out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != L'%') {
            out += line[i];
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == L'%') {
            out += L'%';
            ++i;
        } else if (i + 1 < line.size() && ((line[i + 1] >= L'0' && line[i + 1] <= L'9') || line[i + 1] == L'*')) {
            ++i;
        } else {
            const size_t close = line.find(L'%', i + 1);
            // Just the sign is dropped; the text after it is still copied.
            if (close == std::wstring::npos) continue;  // a lone "%" goes
            const std::wstring name = base::UpperAscii(line.substr(i + 1, close - i - 1));
            auto found = vars.find(name);
            if (found != vars.end()) {
                out += found->second;
            } else {
                // The process's environment, which the script inherits.
                const std::wstring raw = line.substr(i + 1, close - i - 1);
                // The first call counts the terminating NUL, the second does not: for "abc" n is 4
                // and the resize cuts the buffer to 3.
                DWORD n = ::GetEnvironmentVariableW(raw.c_str(), nullptr, 0);
                if (n) {
                    std::wstring value(n, L'\0');
                    value.resize(::GetEnvironmentVariableW(raw.c_str(), value.data(), n));
                    out += value;
                }
            }
            // Continues after the closing "%", so a "%" inside the inserted value is not expanded
            // again.
            i = close;
        }
    }
    return out;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

bool ReadRegistryCalls(const std::wstring& script, const std::wstring& workingFolder,
                       std::vector<reg::RegistryCall>& calls, std::wstring& error) {
    std::map<std::wstring, std::wstring> vars{{L"CD", workingFolder}};
    int number = 0;
    for (const std::wstring& raw : base::SplitLines(script)) {
        ++number;
        // Expansion comes before the command word is looked for, so a variable may supply the
        // command itself.
        std::wstring line = Expand(raw, vars);
        size_t start = 0;
        while (start < line.size() && (IsBlank(line[start]) || line[start] == L'@')) ++start;
        line.erase(0, start);
        if (line.empty()) continue;
        size_t wordEnd = 0;
        // The word also ends at a dot or slash: "echo." counts as echo and "RegeditEx.exe" as
        // regeditex.
        while (wordEnd < line.size() && !IsBlank(line[wordEnd]) && line[wordEnd] != L'/' && line[wordEnd] != L'\\' &&
               line[wordEnd] != L'.')
            ++wordEnd;
        const std::wstring word = base::LowerAscii(line.substr(0, wordEnd));
        if (word == L"echo" || word == L"rem" || word == L"setlocal") continue;
        auto fail = [&](const std::wstring& why) {
            error = L"第" + std::to_wstring(number) + L"行" + why + L"：" + raw;
            return false;
        };
        if (word == L"set") {
            std::wstring rest = line.substr(wordEnd);
            size_t p = 0;
            while (p < rest.size() && IsBlank(rest[p])) ++p;
            rest.erase(0, p);
            // set "name=value": the value ends at the last quote.
            if (!rest.empty() && rest[0] == L'"') {
                const size_t last = rest.rfind(L'"');
                // The text "A=b c" in quotes becomes A=b c. With a single quote, last is 0 and
                // only that quote is dropped.
                rest = last == 0 ? rest.substr(1) : rest.substr(1, last - 1);
            }
            const size_t eq = rest.find(L'=');
            if (eq == std::wstring::npos || eq == 0) return fail(L"的 set 无法预先读出");
            // The name is stored in upper case because Expand looks it up that way.
            const std::wstring name = base::UpperAscii(rest.substr(0, eq)), value = rest.substr(eq + 1);
            // "set NAME=" removes the variable, and Expand then falls back on the environment.
            if (value.empty()) vars.erase(name);
            else vars[name] = value;
            continue;
        }
        if (word != L"regeditex") return fail(L"无法预先读出");
        // The tool takes its own command line apart, after its name.
        std::vector<std::wstring> args = regeditex::SplitArguments(regeditex::SkipProgramName(line));
        reg::RegistryCall call;
        std::wstring bad;
        if (reg::ReadCall(args, call, bad) != reg::CallArgs::Ok) return fail(L"的注册表调用参数个数不对");
        calls.push_back(std::move(call));
    }
    return true;
}
