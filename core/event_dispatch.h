#pragma once
// Event routing: every window and control event goes through FireEvent, which
// calls the handler the definition binds to it unless events are held.

#include <cstdint>

#include "core/event_target.h"
#include "core/window_definition.h"

class EventDispatch final : public EventTarget {
public:
  EventDispatch(const WindowDefinition& window, HostServices& host) : window_(window), host_(host) {}

  // Raised while a window is created, and for good once shutdown starts.
  void Hold() { ++hold_count_; }
  void Release() {
    if (hold_count_ > 0) --hold_count_;
  }

  void SetLoaded(bool loaded) override { loaded_ = loaded; }
  bool AnyWindowLoaded() const { return loaded_; }

  EventOutcome FireEvent(const EventAddress& address) override;

private:
  const WindowDefinition& window_;
  HostServices& host_;
  unsigned hold_count_ = 0;
  bool loaded_ = false;
};
