// rfcprobe: tries the RFC library stand-ins' core against a simulated
// system, as the classic library's caller does. It opens one or two
// connections, calls SXMI_VERSIONS_GET on the first, prints what it got and
// closes everything. The password is read from the first line of standard
// input, never from the command line.
//
//   rfcprobe [--twice] HOST SYSNR CLIENT USER LANG      application server
//   rfcprobe [--twice] --gateway HOST SERVICE CLIENT USER LANG
//   rfcprobe [--twice] --dest NAME CLIENT USER LANG      through SapRfc.ini
//
// Exit status 0 when the call answered 0, 1 otherwise, 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/rfclib/standin.h"
#include "sim/rfclib/tables.h"

namespace standin {

namespace {

struct Probe {
  bool twice = false;
  bool gateway = false;
  bool destination = false;
  std::vector<std::string> words;
  std::string password;
};

// The last error as the classic library's record shows it: its status and
// internal status are always empty.
void print_last_error(const char* label) {
  const LastFailure& e = last_failure();
  std::printf("%s key='%s' status='' message='%s' internal=''\n", label, e.key.c_str(),
              e.message.c_str());
}

Handle open_once(const Probe& p) {
  if (p.destination) {
    const std::string cs = "CLIENT=" + p.words[1] + " USER=" + p.words[2] +
                           " PASSWD=" + p.password + " LANG=" + p.words[3] + " DEST=" + p.words[0];
    return open_destination(cs.c_str());
  }
  const Partner partner{p.gateway, p.words[0].c_str(), std::atoi(p.words[1].c_str()),
                        p.words[1].c_str()};
  const wire::OpenRequest logon{wire::OpenVia::rfc_open, p.words[2], p.words[3], p.password,
                                p.words[4]};
  return open_connection(partner, logon, "RfcOpen");
}

int call_versions(Handle handle) {
  static TypeHandle sxmivers = 0;
  if (install_structure("SXMIVERS", &sxmivers) != 0) {
    std::printf("RfcInstallStructure failed\n");
    return 1;
  }
  Table* versions = it_create("VERSIONS", 13);
  if (versions == nullptr) {
    std::printf("ItCreate VERSIONS failed\n");
    return 1;
  }
  char interface[3] = {'*', ' ', ' '};
  const Parameter exporting[] = {{"INTERFACE", wire::ValueKind::chars, interface, 3}};
  const TableParameter tables[] = {{"VERSIONS", versions}};
  int rc = send_call(handle, "SXMI_VERSIONS_GET", exporting, tables);
  std::printf("RfcCall %d\n", rc);
  if (rc == kOk) {
    char* exception = nullptr;
    rc = receive_answer(handle, {}, tables, &exception);
    std::printf("RfcReceive %d%s%s\n", rc, exception != nullptr ? " " : "",
                exception != nullptr ? exception : "");
  }
  for (unsigned row = 1; rc == kOk && row <= table_row_count(versions); ++row) {
    const char* line = static_cast<const char*>(it_get_line(versions, row));
    if (line == nullptr) {
      std::printf("ItGetLine VERSIONS failed\n");
      return 1;
    }
    std::printf("row '%.13s'\n", line);
  }
  if (it_delete(versions) != 0) std::printf("ItDelete VERSIONS failed\n");
  if (rc != kOk) print_last_error("error");
  return rc;
}

bool parse(int argc, char** argv, Probe& p) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string flag = argv[i];
    if (flag == "--twice")
      p.twice = true;
    else if (flag == "--gateway")
      p.gateway = true;
    else if (flag == "--dest")
      p.destination = true;
    else
      return false;
  }
  for (; i < argc; ++i) p.words.push_back(argv[i]);
  return p.words.size() == (p.destination ? 4u : 5u) && !(p.gateway && p.destination);
}

int run(int argc, char** argv) {
  Probe p;
  if (!parse(argc, argv, p)) {
    std::fprintf(stderr,
                 "usage: rfcprobe [--twice] [--gateway] HOST SYSNR|SERVICE CLIENT USER LANG\n"
                 "       rfcprobe [--twice] --dest NAME CLIENT USER LANG\n"
                 "(the password is the first line of standard input)\n");
    return 2;
  }
  char line[512];
  if (std::fgets(line, sizeof line, stdin) != nullptr) {
    p.password = line;
    while (!p.password.empty() && (p.password.back() == '\n' || p.password.back() == '\r')) {
      p.password.pop_back();
    }
  }
  print_last_error("fresh");
  const Handle first = open_once(p);
  std::printf("open %u\n", first);
  if (first == 0) {
    print_last_error("error");
    return 1;
  }
  if (p.twice) std::printf("open %u\n", open_once(p));
  const int rc = call_versions(first);
  close_connection(0);
  std::printf("closed\n");
  return rc == kOk ? 0 : 1;
}

}  // namespace

}  // namespace standin

int main(int argc, char** argv) {
  return standin::run(argc, argv);
}
