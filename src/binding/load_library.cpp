#include "binding/load_library.h"

#include <utility>
#include <vector>

#include "binding/classic_binding.h"
#include "binding/netweaver_binding.h"
#include "platform/shared_library.h"
#include "platform/text.h"

namespace velotrix {

namespace {

// How messages name the second place on Linux, where no directory is given.
constexpr const char* kSystemLibraryPath = "the system's library path";

// One library file in one place.
struct Candidate {
  RfcLibraryKind kind;
  std::string file;
  std::string directory;  // empty: the bare name, which the system's library path resolves

  bool by_name() const { return directory.empty(); }
  std::string path() const { return directory + file; }
};

std::vector<RfcLibraryKind> kinds_of(RfcLibraryKind kind) {
  if (kind == RfcLibraryKind::kAny) return {RfcLibraryKind::kNetWeaver, RfcLibraryKind::kClassic};
  return {kind};
}

const char* file_of(RfcLibraryKind kind) {
  return kind == RfcLibraryKind::kClassic ? classic_library_file() : netweaver_library_file();
}

// The places in the order they are tried: each library in the program's
// directory, then in the system's directory (by name on Linux). Never the
// working directory, never PATH.
std::vector<Candidate> candidates_of(RfcLibraryKind kind, const std::string& program_directory,
                                     const std::string& system_directory) {
  std::vector<Candidate> list;
  for (const RfcLibraryKind k : kinds_of(kind)) {
    const std::string file = file_of(k);
    if (!program_directory.empty()) list.push_back({k, file, program_directory});
    list.push_back({k, file, system_directory});
  }
  return list;
}

Status not_loaded(const std::string& reason) {
  return Status::Error(ErrorCode::kLibraryNotLoaded, {reason});
}

// "a or b not found in <program directory> or <system directory>".
std::string not_found_reason(RfcLibraryKind kind, const std::string& program_directory,
                             const std::string& system_directory) {
  std::string files;
  for (const RfcLibraryKind k : kinds_of(kind)) {
    if (!files.empty()) files += " or ";
    files += file_of(k);
  }
  const std::string system_place = system_directory.empty() ? kSystemLibraryPath : system_directory;
  return files + " not found in " + program_directory + " or " + system_place;
}

std::unique_ptr<RfcLibrary> bind(const Candidate& candidate, SharedLibrary library,
                                 std::string* missing, std::string* version) {
  if (candidate.kind == RfcLibraryKind::kClassic) {
    return bind_classic_library(std::move(library), missing);
  }
  return bind_netweaver_library(std::move(library), missing, version);
}

}  // namespace

Status load_rfc_library(RfcLibraryKind kind, LoadedRfcLibrary* loaded) {
  const std::string program_directory = executable_directory();
  const std::string system_directory = system_library_directory();
  for (const Candidate& candidate : candidates_of(kind, program_directory, system_directory)) {
    // A file in a named directory that is not there is passed over; one that
    // is there decides: it loads, or the run says why it did not, rather
    // than taking another (perhaps older) library from further down the list.
    const std::string path = candidate.path();
    if (!candidate.by_name() && !library_file_present(path)) continue;
    std::string error;
    SharedLibrary library = SharedLibrary::load(path, &error);
    if (!library.is_loaded()) {
      if (candidate.by_name()) continue;
      return not_loaded(path + ": " + error);
    }
    std::string missing;
    std::string version;
    std::unique_ptr<RfcLibrary> bound = bind(candidate, std::move(library), &missing, &version);
    if (bound == nullptr) {
      return not_loaded(path + " lacks the function " + missing);
    }
    loaded->library = std::move(bound);
    loaded->description =
        candidate.file + " from " +
        (candidate.by_name() ? std::string(kSystemLibraryPath) : candidate.directory);
    if (!version.empty()) loaded->description += ", version " + version;
    return Status::Ok();
  }
  return not_loaded(not_found_reason(kind, program_directory, system_directory));
}

}  // namespace velotrix
