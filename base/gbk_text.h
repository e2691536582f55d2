#pragma once
// The program's texts are GBK (code page 936) on every system. Windows reads
// a text handed to an ANSI function in the system's own ANSI code page (1252
// on English Windows, 950 on Traditional Chinese, 65001 with "Use Unicode
// UTF-8 for worldwide language support"), so each text meets Windows as UTF-16,
// converted from 936 by this one function, through the wide functions.
// https://learn.microsoft.com/windows/win32/intl/code-pages

#include <windows.h>

#include <span>

inline constexpr UINT kGbkCodePage = 936;

// The UTF-16 length of `gbk` with its NUL, written into `wide` unless `wide`
// is empty (then only measured). 0 when `gbk` is not GBK or does not fit.
inline int WidenGbk(const char* gbk, std::span<wchar_t> wide) {
  return MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk, -1, wide.data(),
                             static_cast<int>(wide.size()));
}

// Room for any caption, title or message the program shows, with the NUL.
inline constexpr std::size_t kMaxShownText = 256;

// A GBK text as UTF-16 in a buffer of its own; false, and empty, when it is
// not GBK or longer than `Size` - 1 characters.
template <std::size_t Size = kMaxShownText>
class WideText {
public:
  explicit WideText(const char* gbk) : converted_(WidenGbk(gbk, text_) > 0) {
    if (!converted_) text_[0] = L'\0';
  }
  const wchar_t* get() const { return text_; }
  explicit operator bool() const { return converted_; }

private:
  wchar_t text_[Size];
  bool converted_;
};
