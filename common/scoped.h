#pragma once
// Scoped owners: whatever a function takes (an arena block, a temporary image, a lock) is given back
// when the scope ends, so that an early return leaks nothing.

#include <utility>

namespace praxon {

// Runs an action when the scope ends, unless it was dismissed.
template <class F>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(F action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) action_();
  }
  void dismiss() { armed_ = false; }

 private:
  F action_;
  bool armed_ = true;
};

// Owns one resource of type T and gives it back through Release (a callable object taking T) when the
// scope ends. `release()` hands the resource over to the caller instead.
template <class T, class Release>
class [[nodiscard]] Scoped {
 public:
  Scoped() = default;
  Scoped(T value, Release release) : value_(value), release_(std::move(release)), owned_(true) {}
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& other) noexcept
      : value_(other.value_),
        release_(std::move(other.release_)),
        owned_(std::exchange(other.owned_, false)) {}
  ~Scoped() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return owned_ && value_; }
  T release() {
    owned_ = false;
    return value_;
  }
  void reset() {
    if (owned_) release_(value_);
    owned_ = false;
  }

 private:
  T value_{};
  Release release_{};
  bool owned_ = false;
};

}  // namespace praxon
