#pragma once
// Where a window's events go. The window and its controls raise them; whoever
// loaded the window decides what they do (EventDispatch, for the launcher).

#include <cstdint>

struct EventAddress {
  std::uint32_t window_id;
  std::uint32_t control_id;
  std::int32_t index;
};

struct EventOutcome {
  bool handled = false;
  bool has_value = false;
  std::int32_t value = 0;

  // The reading of firers that ask a question: only a returned false refuses.
  bool Refuses() const { return handled && has_value && value == 0; }
};

class EventTarget {
public:
  virtual EventOutcome FireEvent(const EventAddress& address) = 0;
  // The window tells when it comes to exist and when it is gone.
  virtual void SetLoaded(bool loaded) = 0;

protected:
  ~EventTarget() = default;
};
