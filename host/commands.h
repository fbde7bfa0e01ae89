#pragma once
// The program's subcommands, one file each.

#include "cli.h"

namespace praxon::host {

// Each command's entry, defined in its own file.
// (Add a line here and one in the table of main.cpp for a new command.)
int runDenoise(const Args& args);
int runFlashEyes(const Args& args);
int runAgeGender(const Args& args);
int runBurst(const Args& args);
int runShake(const Args& args);
int runCompare(const Args& args);

}  // namespace praxon::host
