#pragma once
// The user's choices an operation follows, one struct for the window's
// boxes, the settings kept for the next start and the command line's
// options: JobOptions is this, KeptSettings and the parsed arguments are
// this and more, so that no front end copies them field by field.

struct RunOptions {
    bool stopOnError = false;
    bool deleteBeforeCompile = false;
    // Build, install and uninstall the runtime packages for Win64 too,
    // where the version and its IDE have a 64-bit compiler.
    bool win64 = false;
    // Compilers at most at once; 0: as the machine allows. Kept: set by hand
    // (no control shows it); 1 to 64 are taken, anything else is 0.
    unsigned jobs = 0;
    // Build every package with its C++Builder files too (.hpp, .bpi, .lib),
    // where the IDE has C++Builder, and put their folders on its C++ paths.
    bool cppBuilder = false;
    // Build the units a second time with debug information into a folder
    // of their own, on the platform's "Debug DCU Path".
    bool debugDcu = false;

    // What one run asks beyond them, never kept:
    // install and uninstall work out and show the registry changes, write nothing;
    bool dryRun = false;
    // a run of an update: its compile builds beside an installed version;
    // its install's preview finds a version not yet compiled, and one still
    // installed shows what the whole update changes.
    bool update = false;
};
