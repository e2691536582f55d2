#include "core/focus_order.h"

#include <algorithm>

FocusRing TabStops(const WindowDefinition& window) {
  FocusRing ring;
  for (std::size_t i = window.controls.size(); i-- > 0;) {
    const ControlRecord& c = window.controls[i];
    if (!CanTakeFocus(c.kind) || !c.tab_stop) continue;
    // Inserted after every place of a lower or equal number: a stable sort.
    std::size_t at = ring.size++;
    for (; at > 0 && window.controls[ring.places[at - 1]].tab_order > c.tab_order; --at)
      ring.places[at] = ring.places[at - 1];
    ring.places[at] = i;
  }
  return ring;
}

std::optional<std::size_t> NextInFocusOrder(std::span<const std::size_t> order, std::size_t from, bool forward) {
  if (order.empty()) return std::nullopt;
  const auto at = std::find(order.begin(), order.end(), from);
  if (at == order.end()) return forward ? order.front() : order.back();
  const std::size_t place = static_cast<std::size_t>(at - order.begin());
  const std::size_t n = order.size();
  return order[forward ? (place + 1) % n : (place + n - 1) % n];
}
