/*
 * Parses the tool's operands into a RegistryCall and carries a call out on a RegistryTarget.
 * ReadCall touches no registry. ApplyCall starts with CheckCall, which hands it the subkey, then
 * either deletes the value or reads it, changes its text and writes it back. The read comes before
 * any write, so a value that must not be rewritten is refused while still untouched. The bool
 * overload runs the same call and turns its result into a message.
 */
#include "registry/RegistryCall.h"

#include "base/Text.h"
#include "registry/ListValue.h"
#include "registry/ToolArguments.h"

namespace reg {

CallResult CheckCall(const RegistryCall& call, std::wstring& subKey) {
    if (!regeditex::ParseKeyPath(call.keyPath, subKey)) return {CallResult::Root};
    // A delete may carry any data: ApplyCall hands on just its key and name. An item with a
    // separator inside would turn into two list items.
    if (call.form != RegistryCall::Delete && listvalue::HoldsSeparator(call.data)) return {CallResult::Separator};
    return {};
}

CallResult ApplyCall(RegistryTarget& target, const RegistryCall& call) {
    std::wstring key;
    CallResult checked = CheckCall(call, key);
    if (!checked.Ok()) return checked;
    // A missing key or value: no error, whichever step found it.
    auto fault = [](LONG rc, bool keyFailed, CallResult::Fault step) -> CallResult {
        if (rc == ERROR_SUCCESS) return {};
        // keyFailed outranks the step: a write that failed because the key did not open is
        // reported as Key, not as Write.
        return {keyFailed ? CallResult::Key : step, rc};
    };
    bool keyFailed = false;
    if (call.form == RegistryCall::Delete) {
        const LONG rc = target.DeleteValue(key, call.name, &keyFailed);
        return fault(rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc, keyFailed, CallResult::Delete);
    }
    RegValue value;
    const LONG read = target.ReadValue(key, call.name, value, &keyFailed);
    std::wstring changed;
    DWORD type = REG_SZ;
    if (read == ERROR_FILE_NOT_FOUND) {
        // There is no list to take the item from, so neither key nor value gets created.
        if (call.form == RegistryCall::RemoveItem) return {};
        changed = call.data;
    } else if (read != ERROR_SUCCESS) {
        return fault(read, keyFailed, CallResult::Read);
    } else if (!IsText(value)) {
        return {CallResult::NotText};
    } else if (HoldsNulInside(value)) {
        return {CallResult::NulInside};
    } else {
        changed = TextOf(value);
        type = value.type;
        // When the item is not in the list, the call ends here as a success without a write.
        if (call.form == RegistryCall::Add) changed = listvalue::AddListItem(changed, call.data);
        else if (!listvalue::RemoveListItem(changed, call.data)) return {};
    }
    const LONG rc = target.Write(key, call.name, TextValue(changed, type), &keyFailed);
    return fault(rc, keyFailed, CallResult::Write);
}

bool ApplyCall(RegistryTarget& target, const RegistryCall& call, std::wstring& error) {
    const CallResult r = ApplyCall(target, call);
    switch (r.fault) {
    case CallResult::None: return true;
    case CallResult::Root: error = base::Joined({L"只能修改 HKEY_CURRENT_USER 下的键：", call.keyPath}); break;
    case CallResult::Separator: error = base::Joined({L"列表项中含有分号（;）：", call.data}); break;
    case CallResult::NotText:
    case CallResult::NulInside: error = base::Joined({L"值\"", call.name, L"\"不是文本：", call.keyPath}); break;
    default:
        error = base::Joined({L"无法修改", call.keyPath, L"的值\"", call.name, L"\"（错误代码", std::to_wstring(r.code), L"）"});
        break;
    }
    return false;
}

CallArgs ReadCall(const std::vector<std::wstring>& args, RegistryCall& call, std::wstring& bad) {
    call = {};
    size_t first = 0;
    const bool escaped = !args.empty() && args[0] == L"-x";
    if (escaped) first = 1;
    if (args.size() > first && !args[first].empty() && args[first][0] == L'-') {
        if (args[first] == L"-ud") {
            call.form = RegistryCall::Delete;
        } else if (args[first] == L"-uc") {
            call.form = RegistryCall::RemoveItem;
        } else {
            bad = args[first];
            return CallArgs::UnknownOption;
        }
        ++first;
    }
    // For "-x -ud K N D", first is 2 and 5 - 2 = 3 operands remain. The subtraction cannot wrap,
    // since first moves past an argument only once that argument is known to exist.
    if (args.size() - first != 3) {
        bad = std::to_wstring(args.size() - first);
        return CallArgs::OperandCount;
    }
    std::wstring* operands[3] = {&call.keyPath, &call.name, &call.data};
    for (size_t k = 0; k < 3; ++k) {
        *operands[k] = args[first + k];
        if (escaped && !regeditex::UnescapeOperand(args[first + k], *operands[k])) {
            bad = args[first + k];
            return CallArgs::BadEscape;
        }
    }
    return CallArgs::Ok;
}

}  // namespace reg
