// The one form of a failure: made where it happens, carried to where it is
// said. The place that says it words it for the user; the file and line stay
// with it on the way, so that nothing needs to be read again to find them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace platform {

// What went wrong, the file it concerns (empty when none) and the 1-based
// line of that file (0 when the failure is not on one line); kind, what failed
// in the failing module's own terms (its enum, 0 when the cause says all), and
// systemError, the system's error number when a system call failed (0 when
// none), for the place that words it.
struct Error {
  std::string cause;
  std::string file;
  int line = 0;
  int kind = 0;
  int systemError = 0;
};

// Success, or the Error of a failure. Tests true on success, as the boolean
// results it replaces did.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT: a failure converts

  explicit operator bool() const { return !failed_; }
  bool ok() const { return !failed_; }
  const Error& error() const { return error_; }

  // The failure with the file it concerns, for a loader that only saw the
  // bytes; success stays success.
  Status InFile(std::string_view file) const {
    if (!failed_) return {};
    Error located = error_;
    located.file = file;
    return located;
  }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace platform
