#pragma once
// The rules for the two documents the launcher writes and opens in Notepad:
// GBK text without a byte-order mark or NUL, every line ended by CR LF.

#include <cstdint>
#include <optional>
#include <span>

#include "pack/fault.h"

// What is wrong with the text, or nothing when it keeps every rule.
std::optional<Fault> DocumentFault(std::span<const std::uint8_t> text);
