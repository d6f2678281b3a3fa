// rfcprobe: tries the RFC library stand-in against a simulated system. It
// opens one or two connections, calls SXMI_VERSIONS_GET on the first, prints
// what it got and closes everything. The password is read from the first line
// of standard input, never from the command line.
//
//   rfcprobe [--twice] HOST SYSNR CLIENT USER LANG      application server
//   rfcprobe [--twice] --gateway HOST SERVICE CLIENT USER LANG
//   rfcprobe [--twice] --dest NAME CLIENT USER LANG      through SapRfc.ini
//
// Exit status 0 when the call answered 0, 1 otherwise, 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rfc/rfc_library.h"
#include "sim/rfclib/standin.h"

using namespace velotrix;

// The stand-ins' core, in-process.
using namespace standin;

namespace {

struct Probe {
  bool twice = false;
  bool gateway = false;
  bool destination = false;
  std::vector<std::string> words;
  std::string password;
};

void print_last_error(const char* label) {
  RfcErrorInfo e;
  std::memset(&e, 0, sizeof e);
  RfcLastError(&e);
  std::printf("%s key='%s' status='%s' message='%s' internal='%s'\n", label, e.key, e.status,
              e.message, e.internal_status);
}

RfcHandle open_once(const Probe& p) {
  if (p.destination) {
    const std::string cs = "CLIENT=" + p.words[1] + " USER=" + p.words[2] +
                           " PASSWD=" + p.password + " LANG=" + p.words[3] + " DEST=" + p.words[0];
    RfcErrorInfo ignored;
    return RfcOpenEx(cs.c_str(), &ignored);
  }
  ServerOptions server{p.words[0].c_str(), std::atoi(p.words[1].c_str()), nullptr, nullptr};
  GatewayOptions gateway{p.words[0].c_str(), p.words[1].c_str()};
  ConnectionOptions options{"PROBE",
                            p.gateway ? kRfcModeGateway : kRfcModeServer,
                            p.gateway ? static_cast<const void*>(&gateway) : &server,
                            p.words[2].c_str(),
                            p.words[3].c_str(),
                            p.password.c_str(),
                            p.words[4].c_str(),
                            0};
  return RfcOpen(&options);
}

int call_versions(RfcHandle handle) {
  static RfcTypeHandle sxmivers = 0;
  static const RfcStructureElement elements[] = {{"INTERFACE", kRfcTypeChar, 3, 0, 0},
                                                 {"VERSION", kRfcTypeChar, 10, 0, 0}};
  if (RfcInstallStructure("SXMIVERS", elements, 2, &sxmivers) != 0) {
    std::printf("RfcInstallStructure failed\n");
    return 1;
  }
  ItHandle versions = ItCreate("VERSIONS", 13, 0, 0);
  if (versions == nullptr) {
    std::printf("ItCreate VERSIONS failed\n");
    return 1;
  }
  char interface[3] = {'*', ' ', ' '};
  const RfcParameter exporting[] = {{"INTERFACE", 9, kRfcTypeChar, 3, interface},
                                    {nullptr, 0, 0, 0, nullptr}};
  const RfcParameter importing[] = {{nullptr, 0, 0, 0, nullptr}};
  const RfcTable tables[] = {{"VERSIONS", 8, sxmivers, versions}, {nullptr, 0, 0, nullptr}};
  int rc = RfcCall(handle, "SXMI_VERSIONS_GET", exporting, tables);
  std::printf("RfcCall %d\n", rc);
  if (rc == 0) {
    char* exception = nullptr;
    rc = RfcReceive(handle, importing, tables, &exception);
    std::printf("RfcReceive %d%s%s\n", rc, exception != nullptr ? " " : "",
                exception != nullptr ? exception : "");
  }
  for (unsigned row = 1; rc == 0 && row <= ItFill(versions); ++row) {
    const char* line = static_cast<const char*>(ItGetLine(versions, row));
    if (line == nullptr) {
      std::printf("ItGetLine VERSIONS failed\n");
      return 1;
    }
    std::printf("row '%.13s'\n", line);
  }
  if (ItDelete(versions) != 0) std::printf("ItDelete VERSIONS failed\n");
  if (rc != 0) print_last_error("error");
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

}  // namespace

int main(int argc, char** argv) {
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
  const RfcHandle first = open_once(p);
  std::printf("open %u\n", first);
  if (first == 0) {
    print_last_error("error");
    return 1;
  }
  if (p.twice) std::printf("open %u\n", open_once(p));
  const int rc = call_versions(first);
  RfcClose(0);
  std::printf("closed\n");
  return rc == 0 ? 0 : 1;
}
