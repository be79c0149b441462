// One module's state: created by the module's start-up step and dropped by its
// shut-down step, so that nothing of one run (or one test) outlives it. Used
// outside that span it throws instead of quietly starting itself.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

template <class State>
class ModuleState {
 public:
  explicit constexpr ModuleState(const char* name) : name_(name) {}
  ModuleState(const ModuleState&) = delete;
  ModuleState& operator=(const ModuleState&) = delete;

  // Creates the state with its start values; false (and nothing done) when
  // the module was started already: each step runs once.
  bool Create() {
    if (state_) return false;
    state_.emplace();
    return true;
  }
  // Drops the state and everything it owns.
  void Drop() { state_.reset(); }
  bool Started() const { return state_.has_value(); }

  State& operator*() {
    if (!state_) throw std::logic_error(std::string(name_) + " used before its start-up or after its shut-down");
    return *state_;
  }
  State* operator->() { return &**this; }

 private:
  const char* name_;
  std::optional<State> state_;
};

}  // namespace platform
