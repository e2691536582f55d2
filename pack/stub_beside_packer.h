#pragma once
// Where the packer looks for the stub when the command line names none:
// launcher-stub.exe in the folder of the running launcher-pack, as the
// release kit ships them (a link to the packer leads to its real folder).

#include <optional>
#include <string>

#include "pack/fault.h"

inline constexpr char kStubFileName[] = "launcher-stub.exe";

std::optional<Fault> FindStubBesidePacker(std::string& stub_path);
