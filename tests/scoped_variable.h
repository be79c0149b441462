// An environment variable set for a test (and the programs it runs), put back
// as it was when the test's scope ends.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testenv {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value.c_str());
  }
  ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  // A new value meanwhile; nullptr removes the variable.
  void Set(const char* value) {
#ifdef _WIN32
    ::_putenv_s(name_.c_str(), value != nullptr ? value : "");  // "" removes it
#else
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testenv
