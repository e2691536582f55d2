#pragma once
// Paths put together in fixed buffers of the size the ANSI file functions take.

#include <cstddef>
#include <initializer_list>
#include <span>

// The ANSI file functions and Notepad take at most this many bytes with the NUL.
inline constexpr std::size_t kMaxPath = 260;

// `parts` one after another in `path`; false, and `path` unusable, when they
// and the NUL would not fit.
bool JoinPath(std::initializer_list<const char*> parts, std::span<char, kMaxPath> path);
