#include "format/stub_mark.h"

#include <algorithm>
#include <functional>

bool HoldsStubMark(std::span<const std::uint8_t> bytes) {
  const std::boyer_moore_horspool_searcher head(kStubMarkHead.begin(), kStubMarkHead.end());
  for (auto at = bytes.begin();; ++at) {
    at = std::search(at, bytes.end(), head);
    if (at == bytes.end()) return false;
    const auto tail = at + static_cast<std::ptrdiff_t>(kStubMarkHead.size());
    if (static_cast<std::size_t>(bytes.end() - tail) >= kStubMarkTail.size() &&
        std::equal(kStubMarkTail.begin(), kStubMarkTail.end(), tail))
      return true;
  }
}
