#pragma once
// A platform's output tree (Library\<suffix>\<platform>, with its BPL, DCP,
// DCU, ... folders) changes only when a version's build succeeds as a
// whole: the compilers write into its staging folder, which comes first on
// their search path, and the staged files move into their final place once
// every step of the version built. A failed or stopped build leaves the
// tree as it was; its staged files stay for the next build.
#include <string>
#include <vector>

// The staging folder's name inside the platform's output tree: not on any
// path the IDE reads.
inline constexpr wchar_t kStagingFolderName[] = L"kestrune-staging";

// The staging folder of an output tree (both without a trailing backslash).
std::wstring StagingRoot(const std::wstring& outputRoot);
// A file of one of the tree's folders (<root>\BPL\x.bpl) as it stands
// while staged (<root>\kestrune-staging\BPL\x.bpl).
std::wstring StagedPath(const std::wstring& finalPath);
// One of the tree's folders (<root>\DCU) as it stands while staged.
std::wstring StagedFolder(const std::wstring& finalFolder);
// The file that a step's output in its final place stands for now: the
// staged one when there is one, else the final one (what the build record's
// PresentOutput finds).
std::wstring StagedOrFinal(const std::wstring& finalPath);
// Whether the tree holds staged files that have not moved into place.
bool HoldsStagedFiles(const std::wstring& outputRoot);

struct StagingCommit {
    size_t moved = 0;
    // The staged files that could not move into place (staged path, final
    // path); they stay staged, and so does the staging folder.
    std::vector<std::pair<std::wstring, std::wstring>> failed;
};
// Moves every staged file into its final place (replacing the file there)
// and removes the staging folder. Nothing staged: nothing is done.
StagingCommit CommitStaging(const std::wstring& outputRoot);

// A tree that a template's script rewrites in place (its scripts stay as
// they are) is kept as it was instead: renamed to <root>.kestrune-previous
// when the script is about to run, so that the script builds a fresh tree;
// at the version's end the fresh tree takes the old one's files it lacks
// (a whole build) or the old one comes back (a failed or stopped build).
inline constexpr wchar_t kKeptTreeMark[] = L".kestrune-previous";
std::wstring KeptTree(const std::wstring& root);
// The tree renamed aside; false when there is none or it cannot be renamed
// (a file in it in use): the script then rewrites it in place.
bool KeepTreeAsItWas(const std::wstring& root);
// A whole build: every file of the kept tree that the fresh one lacks moves
// into it, and the kept tree is renamed to `asideName`, to be deleted.
// False when a file could not move: the kept tree is renamed to
// `leftName` instead, with what stayed in it.
bool DropKeptTree(const std::wstring& root, const std::wstring& asideName, const std::wstring& leftName);
// A build that did not succeed: the fresh tree is renamed to `asideName`,
// to be deleted, and the kept one back to `root`. False when it cannot be.
bool PutKeptTreeBack(const std::wstring& root, const std::wstring& asideName);
