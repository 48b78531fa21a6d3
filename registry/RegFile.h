#pragma once
// The .reg format the system's registry editor imports and exports
// ("Windows Registry Editor Version 5.00"): UTF-16 LE with a byte-order
// mark, CR LF, a section per key ("[key]", "[-key]" for a key that goes),
// a line per value ("name"="text", dword:, hex: and hex(N): with long data
// run on over lines that end in "\").
#include <windows.h>

#include <string>
#include <vector>

#include "registry/Registry.h"

namespace regfile {

extern const wchar_t kHeader[];

// ---- Writing ----
// "[key]" and "[-key]", `key` with its root's name.
std::wstring KeyLine(const std::wstring& key);
std::wstring DeleteKeyLine(const std::wstring& key);
// One value as the registry editor writes it (an empty name is the default
// value, "@"); data the text form cannot give back byte for byte is hex.
std::wstring ValueLine(const std::wstring& name, const reg::RegValue& value);
// The file's bytes: the byte-order mark, then the text.
std::string FileBytes(const std::wstring& text);

// ---- Reading ----
// The text of a file's bytes; false without the byte-order mark or with an
// odd number of bytes.
bool FileText(const std::string& bytes, std::wstring& text);
// Whether the bytes begin as such a file: the mark, then the header.
bool StartsAsRegFile(const std::string& head);
// A section line ("[" first): the key's full name and whether it is
// removed. False when the line does not close.
bool ParseSection(const std::wstring& line, bool& remove, std::wstring& key);

// The value that begins on lines[i] (trimmed, "\"" or "@" first), with its
// run-on lines; `i` ends on the value's last line; `name` is empty for the
// default value. False with `why` set.
bool ParseValue(const std::vector<std::wstring>& lines, size_t& i, std::wstring& name, reg::RegValue& value,
                std::wstring& why);

}  // namespace regfile
