#include "binding/load_library.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding/classic_binding.h"
#include "binding/netweaver_binding.h"
#include "platform/shared_library.h"
#include "platform/text.h"
#include "platform/windows_1252.h"

namespace velotrix {

namespace {

// One library file in one place.
struct Candidate {
  RfcLibraryKind kind;
  const char* file;
  NativePath directory;

  NativePath path() const { return path_in(directory, file); }
};

std::vector<RfcLibraryKind> kinds_of(RfcLibraryKind kind) {
  if (kind == RfcLibraryKind::kAny) return {RfcLibraryKind::kNetWeaver, RfcLibraryKind::kClassic};
  return {kind};
}

const char* file_of(RfcLibraryKind kind) {
  return kind == RfcLibraryKind::kClassic ? classic_library_file() : netweaver_library_file();
}

std::string as_it_stands(std::string_view text) {
  return std::string(text);
}

// How a reason renders what it names: in the sensor's code page ('?' for
// what it lacks) for its text, or in UTF-8 for the XML error document (its
// other texts, the loader's words, read as Windows-1252 like every text).
struct PathRendering {
  std::string (*path)(const NativePath&);
  std::string (*place)(const std::vector<NativePath>&);
  std::string (*text)(std::string_view);
};
constexpr PathRendering kShown{shown_path, shown_system_place, as_it_stands};
constexpr PathRendering kUtf8{utf8_path, utf8_system_place, utf8_from_windows_1252};

// Error 1010 with the reason that `reason_in` gives in each rendering.
template <typename Reason>
Status not_loaded(Reason reason_in) {
  return Status::Error(ErrorCode::kLibraryNotLoaded, {reason_in(kShown)})
      .with_utf8_message(error_text(ErrorCode::kLibraryNotLoaded, {reason_in(kUtf8)}));
}

// "a or b not found in <program directory> or <system's place>".
std::string not_found_reason(RfcLibraryKind kind, const NativePath& program_directory,
                             const std::vector<NativePath>& system_directories,
                             const PathRendering& render) {
  std::string files;
  for (const RfcLibraryKind k : kinds_of(kind)) {
    if (!files.empty()) files += " or ";
    files += file_of(k);
  }
  return files + " not found in " + render.path(program_directory) + " or " +
         render.place(system_directories);
}

std::unique_ptr<RfcLibrary> bind(const Candidate& candidate, SharedLibrary library,
                                 std::string* missing, std::string* version) {
  if (candidate.kind == RfcLibraryKind::kClassic) {
    return bind_classic_library(std::move(library), missing);
  }
  return bind_netweaver_library(std::move(library), missing, version);
}

// What trying a candidate needs of its search: the run's copy of a
// destination file, the places, the system's directories once they are
// known, and where the library goes.
struct Search {
  const std::string& destination_copy;
  NativePath program_directory;
  std::vector<NativePath> system_directories;
  LoadedRfcLibrary* loaded;
};

// Tries one candidate. One that is not there (or is no regular file) is
// passed over: nothing. One that is there decides: it loads, or the run
// says why it did not, rather than taking another (perhaps older) library
// from further down the list.
std::optional<Status> try_candidate(const Candidate& candidate, const Search& search) {
  const NativePath path = candidate.path();
  if (!library_file_present(path)) return std::nullopt;
  if (candidate.kind == RfcLibraryKind::kClassic) {
    point_classic_library_at(search.destination_copy);
  }
  std::string error;
  SharedLibrary library = SharedLibrary::load(path, &error);
  if (!library.is_loaded()) {
    return not_loaded(
        [&](const PathRendering& render) { return render.path(path) + ": " + render.text(error); });
  }
  std::string missing;
  std::string version;
  std::unique_ptr<RfcLibrary> bound = bind(candidate, std::move(library), &missing, &version);
  if (bound == nullptr) {
    return not_loaded([&](const PathRendering& render) {
      return render.path(path) + " lacks the function " + render.text(missing);
    });
  }
  search.loaded->library = std::move(bound);
  const bool beside_program = candidate.directory == search.program_directory;
  search.loaded->description = std::string(candidate.file) + " from " +
                               (beside_program ? shown_path(search.program_directory)
                                               : shown_system_place(search.system_directories));
  if (!version.empty()) search.loaded->description += ", version " + version;
  return Status::Ok();
}

}  // namespace

// The candidates are tried place first, then kind: the program's directory
// (what lies there is the administrator's choice), then each directory of
// the system's place; in each, the NetWeaver library before the classic
// one. Never the working directory, never PATH. The system's directories
// are worked out only when the program's directory holds no library of the
// kind asked for: a run that finds its library there needs none of them.
Status load_rfc_library(RfcLibraryKind kind, const std::string& destination_copy,
                        LoadedRfcLibrary* loaded) {
  Search search{destination_copy, executable_directory(), {}, loaded};
  const std::vector<RfcLibraryKind> kinds = kinds_of(kind);
  if (!search.program_directory.empty()) {
    for (const RfcLibraryKind k : kinds) {
      const std::optional<Status> tried =
          try_candidate({k, file_of(k), search.program_directory}, search);
      if (tried.has_value()) return *tried;
    }
  }
  search.system_directories = system_library_directories();
  for (const NativePath& directory : search.system_directories) {
    for (const RfcLibraryKind k : kinds) {
      const std::optional<Status> tried = try_candidate({k, file_of(k), directory}, search);
      if (tried.has_value()) return *tried;
    }
  }
  return not_loaded([&](const PathRendering& render) {
    return not_found_reason(kind, search.program_directory, search.system_directories, render);
  });
}

}  // namespace velotrix
