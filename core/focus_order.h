#pragma once
// The order in which Tab walks the window's controls.

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "core/window_definition.h"

// Indices into window.controls, in Tab's order.
struct FocusRing {
  std::array<std::size_t, kMaxControls> places{};
  std::size_t size = 0;

  std::span<const std::size_t> view() const { return std::span(places).first(size); }
  // A loop over a ring returned by value holds the ring itself to its end.
  const std::size_t* begin() const { return places.data(); }
  const std::size_t* end() const { return places.data() + size; }
};

// Focusable, tab-stop controls by ascending tab order; among equal numbers the
// later one in the list (created earlier) comes first.
FocusRing TabStops(const WindowDefinition& window);

// The tab stops whose windows are live (visible and enabled) right now:
// `is_live(i)` answers for the control at index i.
template <typename IsLive>
FocusRing FocusOrder(const WindowDefinition& window, IsLive is_live) {
  FocusRing live;
  for (std::size_t i : TabStops(window))
    if (is_live(i)) live.places[live.size++] = i;
  return live;
}

// The control after (or before) `from` in the ring; none when the ring is
// empty. A control outside the ring starts it from its first (or last) place.
std::optional<std::size_t> NextInFocusOrder(std::span<const std::size_t> order, std::size_t from, bool forward);
