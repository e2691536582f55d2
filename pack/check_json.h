#pragma once
// --check --json: the facts of a launcher, or every fault found, as one JSON
// object for scripts. The README's "Checking a launcher someone sends you"
// lists its keys; they stay as they are.

#include <string>
#include <string_view>

#include "pack/launcher_facts.h"

// Which packer checked: the release's version and the sources' commit (empty
// when it was built from sources outside git).
struct PackerBuild {
  std::string_view version;
  std::string_view commit;
};

// Bytes as a JSON string, quotes included: the quote, the backslash and the
// control characters escaped as JSON requires, UTF-8 kept as it is, and each
// byte that is no part of UTF-8 written as the four characters \xNN (a file
// name may hold any bytes; JSON holds Unicode only).
std::string JsonString(std::string_view bytes);

// The object for the launcher at `path`, whose faults name that path.
std::string CheckJson(const std::string& path, const LauncherCheck& check, const PackerBuild& packer);
