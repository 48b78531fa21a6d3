#pragma once
// The build order of a suite release: every package after everything it
// requires, found before anything is compiled.
//
// A required name is one of the suite's own packages when the release has
// it, when it carries the version's package suffix, when it begins with one
// of the suite's name prefixes (cx, dx, dclcx, dcldx), or when the release
// has a package of that name for another suffix. Any other name (rtl, vcl,
// designide, vclimg, dbrtl, ...) is the platform's and comes with the IDE.
#include <string>
#include <vector>

#include "sourcetree/PackageFiles.h"

struct ReleaseProblem {
    enum class Kind {
        Unreadable,       // a package file that cannot be read
        BadName,          // a file name that is no package name
        NameMismatch,     // "package X;" names another package than the file
        Duplicate,        // the same package in two component folders
        MissingRequired,  // a required suite package the release does not have
        Cycle,            // packages that require each other
    };
    Kind kind;
    std::wstring package;  // the package (file path for Unreadable)
    std::wstring other;    // the required, declared or second package; the cycle as "a -> b -> a"
};

struct BuildPlan {
    // Indices into release.packages, in build order: deterministic, by
    // component folder order and then name wherever the requirements leave
    // a choice.
    std::vector<size_t> order;
    // Per package (same index as release.packages): built for Win64 too.
    // Not for design-time packages, nor for any package that needs one or
    // needs designide, which exists for Win32 only.
    std::vector<bool> win64;
    // Per package: the suite packages it requires (indices), each once.
    std::vector<std::vector<size_t>> needs;
    std::vector<ReleaseProblem> problems;  // empty when the release can be built

    bool Ok() const { return problems.empty(); }
};

BuildPlan PlanBuild(const SuiteRelease& release);

// One log line naming the problem and the packages concerned.
std::wstring DescribeProblem(const ReleaseProblem& problem);
