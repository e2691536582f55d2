#pragma once
// --check's facts for people: one line a fact, as the command prints them
// under "every fact holds".

#include <string>
#include <vector>

#include "pack/launcher_facts.h"

// For a launcher whose every fact holds (`check.facts` is set).
std::vector<std::string> FactLines(const LauncherCheck& check);
