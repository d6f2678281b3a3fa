// nwprobe: tries the NetWeaver stand-in as a program loads it. It loads
// sapnwrfc.dll (libsapnwrfc.so) from its own directory, resolves every
// function by its plain name, opens a connection, calls SXMI_VERSIONS_GET
// and prints its rows field by field, then SXMI_LOGOFF without a session
// (an ABAP exception), and closes. Built for Windows so that the 32-bit
// DLL's __stdcall entries are called under Wine. The password is read from
// the first line of standard input.
//
//   nwprobe HOST SYSNR CLIENT USER
//
// Exit status 0 when every step went as described, 1 otherwise, 2 for a
// usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/rfclib/nw_abi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace standin {

namespace {

struct Nw {
  decltype(&::RfcOpenConnection) open = nullptr;
  decltype(&::RfcCloseConnection) close = nullptr;
  decltype(&::RfcGetFunctionDesc) describe = nullptr;
  decltype(&::RfcCreateFunction) create = nullptr;
  decltype(&::RfcDestroyFunction) destroy = nullptr;
  decltype(&::RfcInvoke) invoke = nullptr;
  decltype(&::RfcSetChars) set_chars = nullptr;
  decltype(&::RfcGetChars) get_chars = nullptr;
  decltype(&::RfcGetTable) get_table = nullptr;
  decltype(&::RfcGetRowCount) row_count = nullptr;
  decltype(&::RfcMoveTo) move_to = nullptr;
  decltype(&::RfcGetCurrentRow) current_row = nullptr;
  decltype(&::RfcGetVersion) version = nullptr;
};

#ifdef _WIN32
void* load_library() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring file(path, n);
  file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"sapnwrfc.dll";
  return LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void* load_library() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return nullptr;
  std::string file(path, static_cast<std::size_t>(n));
  file = file.substr(0, file.rfind('/') + 1) + "libsapnwrfc.so";
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* symbol(void* library, const char* name) {
  return dlsym(library, name);
}
#endif

template <typename F>
bool resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(symbol(library, name));
  if (function == nullptr) std::printf("missing %s\n", name);
  return function != nullptr;
}

bool resolve_all(void* library, Nw& n) {
  bool ok = resolve(library, "RfcOpenConnection", n.open);
  ok = resolve(library, "RfcCloseConnection", n.close) && ok;
  ok = resolve(library, "RfcGetFunctionDesc", n.describe) && ok;
  ok = resolve(library, "RfcCreateFunction", n.create) && ok;
  ok = resolve(library, "RfcDestroyFunction", n.destroy) && ok;
  ok = resolve(library, "RfcInvoke", n.invoke) && ok;
  ok = resolve(library, "RfcSetChars", n.set_chars) && ok;
  ok = resolve(library, "RfcGetChars", n.get_chars) && ok;
  ok = resolve(library, "RfcGetTable", n.get_table) && ok;
  ok = resolve(library, "RfcGetRowCount", n.row_count) && ok;
  ok = resolve(library, "RfcMoveTo", n.move_to) && ok;
  ok = resolve(library, "RfcGetCurrentRow", n.current_row) && ok;
  ok = resolve(library, "RfcGetVersion", n.version) && ok;
  return ok;
}

// ASCII both ways: the probe's texts are.
std::u16string u16(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

void print_error(const char* step, const nw::ErrorInfo& e) {
  std::printf("%s code=%d group=%d key='%s' message='%s'\n", step, static_cast<int>(e.code),
              static_cast<int>(e.group), narrow(e.key).c_str(), narrow(e.message).c_str());
}

bool print_versions(const Nw& n, nw::ConnectionHandle c) {
  nw::ErrorInfo e{};
  nw::DataHandle f = n.create(n.describe(c, u"SXMI_VERSIONS_GET", &e), &e);
  if (f == nullptr) {
    print_error("versions", e);
    return false;
  }
  n.set_chars(f, u"INTERFACE", u"*", 1, &e);
  if (n.invoke(c, f, &e) != nw::kOk) {
    print_error("versions", e);
    return false;
  }
  nw::DataHandle t = nullptr;
  unsigned rows = 0;
  n.get_table(f, u"VERSIONS", &t, &e);
  n.row_count(t, &rows, &e);
  for (unsigned i = 0; i < rows; ++i) {
    n.move_to(t, i, &e);
    nw::DataHandle row = n.current_row(t, &e);
    char16_t interface_name[3], version[10];
    n.get_chars(row, u"INTERFACE", interface_name, 3, &e);
    n.get_chars(row, u"VERSION", version, 10, &e);
    std::printf("row '%s|%s'\n", narrow({interface_name, 3}).c_str(),
                narrow({version, 10}).c_str());
  }
  std::printf("past the end %d\n", static_cast<int>(n.move_to(t, rows, &e)));
  n.destroy(f, &e);
  return true;
}

bool print_logoff(const Nw& n, nw::ConnectionHandle c) {
  nw::ErrorInfo e{};
  nw::DataHandle f = n.create(n.describe(c, u"SXMI_LOGOFF", &e), &e);
  if (f == nullptr) return false;
  const nw::Rc rc = n.invoke(c, f, &e);
  print_error("logoff", e);
  n.destroy(f, &e);
  return rc == nw::kAbapException;
}

int run(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: nwprobe HOST SYSNR CLIENT USER (the password on standard input)\n");
    return 2;
  }
  char line[512] = {};
  std::string password;
  if (std::fgets(line, sizeof line, stdin) != nullptr) password = line;
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
    password.pop_back();
  }
  void* library = load_library();
  Nw n;
  if (library == nullptr || !resolve_all(library, n)) {
    std::printf("library not loaded\n");
    return 1;
  }
  unsigned major = 0, minor = 0, patch = 0;
  const nw::SapUc* version = n.version(&major, &minor, &patch);
  std::printf("version %u.%u.%u '%s'\n", major, minor, patch, narrow(version).c_str());

  const std::u16string names[] = {u"ashost", u"sysnr", u"client", u"user", u"passwd", u"lang"};
  const std::u16string values[] = {u16(argv[1]), u16(argv[2]),  u16(argv[3]),
                                   u16(argv[4]), u16(password), u"E"};
  nw::ConnectionParameter parameters[6];
  for (int i = 0; i < 6; ++i) parameters[i] = {names[i].c_str(), values[i].c_str()};
  nw::ErrorInfo e{};
  nw::ConnectionHandle c = n.open(parameters, 6, &e);
  print_error("open", e);
  if (c == nullptr) return 1;
  const bool ok = print_versions(n, c) && print_logoff(n, c);
  std::printf("close %d\n", static_cast<int>(n.close(c, &e)));
  return ok ? 0 : 1;
}

}  // namespace

}  // namespace standin

int main(int argc, char** argv) {
  return standin::run(argc, argv);
}
