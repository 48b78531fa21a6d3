/*
 * Puts a release's packages into an order in which each one follows the packages it requires, and
 * decides which of them are also built for Win64. PlanBuild matches requirement names to packages
 * without regard to ASCII case, then repeatedly takes a package whose requirements are all placed.
 * Packages left over are on a cycle or depend on one, and NameCycles turns them into readable
 * chains. Findings are collected in the plan and do not stop the work; DescribeProblem later words
 * each one for the user.
 */
#include "sourcetree/BuildOrder.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <set>

#include "base/Text.h"

namespace {

std::wstring Lower(std::wstring_view s) { return base::LowerAscii(s); }

// Decides whether an unresolved requirement is reported: a name that fails all three tests, such
// as "rtl", is passed over in silence.
bool LooksLikeSuitePackage(const SuiteRelease& release, const std::wstring& name) {
    const std::wstring lower = Lower(name);
    const std::wstring suffix = Lower(release.suffix);
    if (!suffix.empty() && lower.size() > suffix.size() &&
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    for (const wchar_t* prefix : {L"cx", L"dx", L"dclcx", L"dcldx"})
        if (lower.rfind(prefix, 0) == 0) return true;
    // The binary search needs knownBaseNames in ascending order.
    return std::binary_search(release.knownBaseNames.begin(), release.knownBaseNames.end(), PackageBaseName(name));
}

// Names the cycles among packages that never became ready: each one once,
// as "a -> b -> a", starting at its first package in release order.
std::vector<std::wstring> NameCycles(const SuiteRelease& release, const std::vector<std::vector<size_t>>& deps,
                                     const std::vector<bool>& placed) {
    std::vector<std::wstring> cycles;
    std::set<std::set<size_t>> seen;
    const size_t n = deps.size();
    std::vector<int> state(n, 0);  // 0 new, 1 on the path, 2 done
    std::vector<size_t> path;
    // Depth-first walk over unplaced packages. Meeting one that is still on the path closes a
    // cycle, made of the path from that package on: with path x, a, b and b requiring a, the text
    // is "a -> b -> a", without x.
    std::function<void(size_t)> visit = [&](size_t i) {
        state[i] = 1;
        path.push_back(i);
        for (size_t d : deps[i]) {
            // A placed package has all its requirements placed, so it can't be part of a cycle.
            if (placed[d]) continue;
            if (state[d] == 1) {
                auto from = std::find(path.begin(), path.end(), d);
                std::set<size_t> members(from, path.end());
                if (seen.insert(members).second) {
                    std::wstring text;
                    for (auto it = from; it != path.end(); ++it) text += release.packages[*it].name + L" -> ";
                    cycles.push_back(text + release.packages[d].name);
                }
            } else if (state[d] == 0) {
                visit(d);
            }
        }
        path.pop_back();
        state[i] = 2;
    };
    for (size_t i = 0; i < n; ++i)
        if (!placed[i] && state[i] == 0) visit(i);
    return cycles;
}

}  // namespace

BuildPlan PlanBuild(const SuiteRelease& release) {
    using Kind = ReleaseProblem::Kind;
    BuildPlan plan;
    const auto& packages = release.packages;
    const size_t n = packages.size();
    for (const auto& path : release.unreadable) plan.problems.push_back({Kind::Unreadable, path, {}});

    std::map<std::wstring, size_t> byName;
    for (size_t i = 0; i < n; ++i) {
        const PackageFile& p = packages[i];
        if (!IsPackageName(p.name)) plan.problems.push_back({Kind::BadName, p.name, {}});
        if (!p.source.declaredName.empty() && Lower(p.source.declaredName) != Lower(p.name))
            plan.problems.push_back({Kind::NameMismatch, p.name, p.source.declaredName});
        // With duplicate names the first package keeps the entry, so requirements resolve to that
        // one.
        auto [it, added] = byName.emplace(Lower(p.name), i);
        if (!added)
            plan.problems.push_back(
                {Kind::Duplicate, p.name, packages[it->second].folder + L"、" + p.folder});
    }

    // deps[i]: the suite packages package i requires on either platform, each once.
    std::vector<std::vector<size_t>> deps(n);
    std::vector<std::vector<size_t>> users(n);
    for (size_t i = 0; i < n; ++i) {
        std::vector<std::wstring> required = packages[i].source.required;
        for (const auto& r : packages[i].source.required64)
            if (std::find(required.begin(), required.end(), r) == required.end()) required.push_back(r);
        for (const auto& r : required) {
            auto it = byName.find(Lower(r));
            if (it == byName.end()) {
                if (LooksLikeSuitePackage(release, r)) plan.problems.push_back({Kind::MissingRequired, packages[i].name, r});
                continue;
            }
            const size_t d = it->second;
            // The check above compares exact spelling; names differing only in case get here and
            // are caught by their index.
            if (std::find(deps[i].begin(), deps[i].end(), d) != deps[i].end()) continue;
            deps[i].push_back(d);
            users[d].push_back(i);
        }
    }

    // The ready package that comes first in release order goes next.
    std::vector<size_t> waiting(n);
    // Smallest index first, which keeps the order repeatable. If package 1 needs 0 and 2, and 2
    // needs 0, waiting starts as 0, 2, 1 and the order becomes 0, 2, 1.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready;
    for (size_t i = 0; i < n; ++i) {
        waiting[i] = deps[i].size();
        if (waiting[i] == 0) ready.push(i);
    }
    std::vector<bool> placed(n, false);
    while (!ready.empty()) {
        const size_t i = ready.top();
        ready.pop();
        placed[i] = true;
        plan.order.push_back(i);
        for (size_t u : users[i])
            if (--waiting[u] == 0) ready.push(u);
    }
    // A package that requires itself ends here too, as "a -> a".
    if (plan.order.size() < n)
        for (const auto& cycle : NameCycles(release, deps, placed))
            plan.problems.push_back({Kind::Cycle, cycle.substr(0, cycle.find(L' ')), cycle});

    plan.needs = deps;
    plan.win64.assign(n, false);
    // Build order guarantees that plan.win64 is settled for every requirement before it is read.
    // One requirement not built for Win64 rules out all its dependents; packages never placed stay
    // false.
    for (size_t i : plan.order) {
        const PackageFile& p = packages[i];
        bool ok = !p.IsDesignTime();
        for (const auto& r : p.source.required64) ok = ok && Lower(r) != L"designide";
        for (size_t d : deps[i]) ok = ok && plan.win64[d];
        plan.win64[i] = ok;
    }
    return plan;
}

// What `other` holds depends on the kind: a declared name, two folders, a required package or a
// whole cycle.
std::wstring DescribeProblem(const ReleaseProblem& p) {
    using Kind = ReleaseProblem::Kind;
    switch (p.kind) {
    case Kind::Unreadable:
        return L"无法读取包文件" + p.package + L"！！";
    case Kind::BadName:
        return L"包文件" + p.package + L".dpk的文件名不是有效的包名！！";
    case Kind::NameMismatch:
        return L"包文件" + p.package + L".dpk中声明的包名是" + p.other + L"，与文件名不符！！";
    case Kind::Duplicate:
        return L"包" + p.package + L"同时出现在" + p.other + L"中！！";
    case Kind::MissingRequired:
        return L"包" + p.package + L"需要的包" + p.other + L"在Dev源代码目录中不存在！！";
    case Kind::Cycle:
        return L"以下包互相依赖，无法确定编译顺序：" + p.other;
    }
    return {};
}
