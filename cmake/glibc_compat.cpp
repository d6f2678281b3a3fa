// Linked into every program and shared library of the Linux build for
// glibc 2.31 (cmake/debian11-x86_64.cmake, cmake/glibc-baseline.cmake): what
// the static C++ library of this machine's GCC, compiled for a newer C
// library, refers to and glibc 2.31 lacks. Both are hidden, so that each
// program and library uses its own and never the C library's (which a
// newer system has).

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" {

// glibc 2.32's __libc_single_threaded: when it is non-zero, the C++ library
// changes reference counts (std::shared_ptr, std::locale) without atomic
// instructions. Here it is always 0, "not known to be single-threaded",
// which is right in every process, threads or not: the counts are then
// always changed atomically.
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;

// glibc 2.36's arc4random, one of the sources std::random_device may take
// (sapsim seeds its generator from one): 32 random bits from the kernel
// (getrandom, else /dev/urandom). Like glibc's, it never fails: without
// any source of random bits the process ends.
__attribute__((visibility("hidden"))) std::uint32_t arc4random() {
  std::uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t have = 0;
  while (have < sizeof value) {
    const ssize_t got = getrandom(bytes + have, sizeof value - have, 0);
    if (got > 0) {
      have += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      break;
    }
  }
  if (have == sizeof value) return value;
  const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (device >= 0) {
    have = 0;
    while (have < sizeof value) {
      const ssize_t got = read(device, bytes + have, sizeof value - have);
      if (got > 0) {
        have += static_cast<std::size_t>(got);
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    close(device);
    if (have == sizeof value) return value;
  }
  std::abort();
}
}
