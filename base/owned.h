#pragma once
// One owner for one operating-system handle or COM pointer: released in the
// destructor, never copied. `Invalid` is a function that gives the value that
// means "no handle": a template value could not hold INVALID_HANDLE_VALUE, a
// cast of -1 to a pointer, which is no constant expression.

#include <utility>

template <typename Handle>
constexpr Handle NoHandle() {
  return Handle{};
}

template <typename Handle, auto Release, auto Invalid = NoHandle<Handle>>
class Owned {
public:
  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Invalid())) {}
  Owned& operator=(Owned&& other) noexcept {
    reset(std::exchange(other.handle_, Invalid()));
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Invalid(); }
  // The member no longer holds the old handle while it is released, so
  // whatever the release calls back into finds this owner already empty.
  void reset(Handle handle = Invalid()) {
    if (const Handle old = std::exchange(handle_, handle); old != Invalid()) Release(old);
  }
  // Releases the handle now, for a caller that must know whether that worked:
  // closing a file is where a write the system deferred can still fail.
  // False when `Release` reports failure (returns zero); true when empty.
  bool Close() {
    const Handle old = std::exchange(handle_, Invalid());
    return old == Invalid() || Release(old);
  }
  // For an out-parameter that hands over a new handle.
  Handle* put() {
    reset();
    return &handle_;
  }

private:
  Handle handle_ = Invalid();
};
