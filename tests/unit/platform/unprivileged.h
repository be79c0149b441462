// Runs a piece of a test with the file permissions of an ordinary user: the
// test suite may run as root, for whom a file of mode 000 is still readable
// and one of mode 0444 still writable.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

class AsUnprivilegedUser {
 public:
  static constexpr uid_t kNobody = 65534;

  AsUnprivilegedUser() {
    if (::geteuid() != 0) return;
    switched_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  }
  ~AsUnprivilegedUser() {
    if (!switched_) return;
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
  }
  AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
  AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

  // A folder that the ordinary user may write in as well.
  static void OpenToEveryone(const std::filesystem::path& folder) {
    std::filesystem::permissions(folder, std::filesystem::perms::all);
  }

 private:
  bool switched_ = false;
};

}  // namespace platform
