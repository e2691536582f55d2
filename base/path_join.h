#pragma once
// Paths put together in fixed buffers of the size the file functions take
// without the long-path prefix: ANSI paths for the fixed folders, UTF-16 ones
// for the folders that hold the user's name.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <type_traits>

// The file functions and Notepad take at most this many characters with the NUL.
inline constexpr std::size_t kMaxPath = 260;

// `parts` one after another in `path`; false, and `path` unusable, when they
// and the NUL would not fit. For char and wchar_t; `parts` say which.
template <typename Char>
bool JoinPath(std::initializer_list<const Char*> parts, std::span<std::type_identity_t<Char>, kMaxPath> path);
