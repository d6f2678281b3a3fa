// The run's private directory on POSIX systems. Each level is made and
// opened by its name in the level above it (mkdirat, openat), never through
// a link, and tested on what was opened. Once velotrix-<user id> is known to
// be the user's own, with no access for anyone else, no other user can put
// anything in its place or into it; in a temporary directory with the
// sticky bit, as /tmp has, no other user can move it either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file.h"
#include "platform/private_directory.h"

namespace velotrix {

namespace {

constexpr mode_t kPrivateMode = S_IRWXU;

// An open descriptor, closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  bool open() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Why the directory `path` cannot be used: "<path> <why>", with the path's
// bytes as messages show them and in UTF-8.
// The texts are built by appending: GCC 12 at -O3 warns (-Wrestrict,
// wrongly) on `" " + std::string(why)`.
Status refused(const std::string& path, std::string_view why) {
  std::string shown = shown_path(path);
  shown.append(" ").append(why);
  std::string utf8 = utf8_path(path);
  utf8.append(" ").append(why);
  return Status::Error(std::move(shown)).with_utf8_message(std::move(utf8));
}

std::string joined(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Makes the level `name` in the open directory `parent` when it is missing,
// with mode 0700, and opens it. `path` is how messages name it. Ok: `*level`
// holds it open, a directory of the process's user that gives its group and
// others no access.
Status open_level(const Descriptor& parent, const std::string& name, const std::string& path,
                  Descriptor* level) {
  // A failure here says nothing yet: what is in the name's place does.
  const bool made = mkdirat(parent.get(), name.c_str(), kPrivateMode) == 0;
  Descriptor opened(
      openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened.open()) {
    struct stat entry;
    if (fstatat(parent.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      return refused(path, "cannot be made");
    }
    if (S_ISLNK(entry.st_mode)) return refused(path, "is a link");
    if (!S_ISDIR(entry.st_mode)) return refused(path, "is not a directory");
    if (entry.st_uid != geteuid()) return refused(path, "belongs to another user");
    return refused(path, "cannot be opened");
  }
  struct stat status;
  if (fstat(opened.get(), &status) != 0) return refused(path, "cannot be opened");
  if (status.st_uid != geteuid()) return refused(path, "belongs to another user");
  // The mode of a level made here is 0700 whatever the process's umask took
  // away from it.
  if (made && fchmod(opened.get(), kPrivateMode) == 0) status.st_mode = S_IFDIR | kPrivateMode;
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) return refused(path, "is open to other users");
  *level = std::move(opened);
  return Status::Ok();
}

}  // namespace

std::string temporary_directory() {
  const char* named = std::getenv("TMPDIR");
  if (named == nullptr || named[0] != '/') return "/tmp";
  std::string directory(named);
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

std::string program_directory_hash(const std::string& program_directory) {
  std::uint32_t hash = 2166136261u;
  for (const char c : program_directory) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  return digits;
}

Status private_directory_under(const std::string& temporary, const std::string& program_directory,
                               std::string* directory) {
  // The temporary directory itself may be a link, as /tmp is on some systems.
  const Descriptor base(open(host_path(temporary).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.open()) return refused(temporary, "cannot be opened");
  const std::string user_name = "velotrix-" + std::to_string(geteuid());
  const std::string user_path = joined(temporary, user_name);
  Descriptor user(-1);
  if (Status opened = open_level(base, user_name, user_path, &user); !opened.ok()) return opened;
  const std::string own_name = program_directory_hash(program_directory);
  const std::string own_path = joined(user_path, own_name);
  Descriptor own(-1);
  if (Status opened = open_level(user, own_name, own_path, &own); !opened.ok()) return opened;
  if (faccessat(own.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return refused(own_path, "is not writable");
  }
  *directory = own_path + "/";
  return Status::Ok();
}

Status private_directory(const NativePath& program_directory, std::string* directory) {
  return private_directory_under(temporary_directory(), program_directory, directory);
}

}  // namespace velotrix
