#include "binding/open_parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velotrix {

void PrintTo(const OpenParameter& p, std::ostream* out) {
  *out << p.name << "=" << testing::PrintToString(p.value);
}

namespace {

OpenRequest server_request(std::optional<std::string> host, int system_number) {
  OpenRequest request;
  request.route = OpenRoute::kApplicationServer;
  request.destination = "PRD";
  request.host_name = std::move(host);
  request.system_number = system_number;
  request.client = "100";
  request.user = "MONITOR     ";
  request.password = "secret    ";
  request.language = "E";
  return request;
}

OpenRequest destination_request(std::string destination) {
  OpenRequest request;
  request.route = OpenRoute::kDestination;
  request.destination = std::move(destination);
  request.client = "100";
  request.user = "MONITOR";
  request.password = "secret";
  request.language = "D";
  return request;
}

TEST(OpenParameters, SystemNumbers) {
  struct NumberCase {
    int number;
    bool valid;
    const char* text;
  };
  const NumberCase cases[] = {{0, true, "00"},  {5, true, "05"},  {10, true, "10"},
                              {99, true, "99"}, {100, false, ""}, {-1, false, ""}};
  for (const NumberCase& c : cases) {
    std::string text;
    EXPECT_EQ(system_number_text(c.number, &text), c.valid) << c.number;
    if (c.valid) {
      EXPECT_EQ(text, c.text) << c.number;
    }
  }
}

TEST(OpenParameters, ApplicationServerTakesTheTextsAsTheyStand) {
  struct ServerCase {
    const char* what;
    OpenRequest request;
    OpenParameters expected;
  };
  OpenRequest with_gateway = server_request("sap01", 7);
  with_gateway.gateway_host = "gw01";
  with_gateway.gateway_service = "sapgw07";
  OpenRequest empty_logon = server_request("sap01 ", 0);
  empty_logon.client.clear();
  empty_logon.user.clear();
  empty_logon.password.clear();
  empty_logon.language.clear();
  empty_logon.gateway_host = "";
  const ServerCase cases[] = {
      {"host and number",
       server_request("sap01", 0),
       {{"ashost", "sap01"},
        {"sysnr", "00"},
        {"client", "100"},
        {"user", "MONITOR     "},
        {"passwd", "secret    "},
        {"lang", "E"}}},
      {"with a gateway",
       with_gateway,
       {{"ashost", "sap01"},
        {"sysnr", "07"},
        {"gwhost", "gw01"},
        {"gwserv", "sapgw07"},
        {"client", "100"},
        {"user", "MONITOR     "},
        {"passwd", "secret    "},
        {"lang", "E"}}},
      {"empty texts are given even so",
       empty_logon,
       {{"ashost", "sap01 "},
        {"sysnr", "00"},
        {"gwhost", ""},
        {"client", ""},
        {"user", ""},
        {"passwd", ""},
        {"lang", ""}}},
  };
  for (const ServerCase& c : cases) {
    OpenParameters parameters;
    std::string reason;
    ASSERT_TRUE(open_parameters(c.request, nullptr, &parameters, &reason)) << c.what;
    EXPECT_EQ(parameters, c.expected) << c.what;
  }
}

TEST(OpenParameters, DestinationEntries) {
  struct EntryCase {
    const char* what;
    const char* ini;
    OpenParameters entry;  // then the request's logon
  };
  const EntryCase cases[] = {
      {"application server with gateway and router",
       "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=3\nGWHOST=gw01\nGWSERV=sapgw03\n"
       "SAPROUTER=/H/r/S/3299/H/\n",
       {{"ashost", "sap01"},
        {"sysnr", "03"},
        {"gwhost", "gw01"},
        {"gwserv", "sapgw03"},
        {"saprouter", "/H/r/S/3299/H/"}}},
      {"application server alone",
       "DEST=QAS\nTYPE=A\nASHOST=qas\nSYSNR=01\nDEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n",
       {{"ashost", "sap01"}, {"sysnr", "00"}}},
      {"message server",
       "DEST=PRD\nTYPE=B\nMSHOST=ms01\nMSSERV=3600\nR3NAME=PRD\nGROUP=SPACE\n"
       "SAPROUTER=/H/r/H/\n",
       {{"mshost", "ms01"},
        {"msserv", "3600"},
        {"sysid", "PRD"},
        {"group", "SPACE"},
        {"saprouter", "/H/r/H/"}}},
  };
  const OpenParameters logon = {
      {"client", "100"}, {"user", "MONITOR"}, {"passwd", "secret"}, {"lang", "D"}};
  for (const EntryCase& c : cases) {
    const std::string ini = c.ini;
    OpenParameters expected = c.entry;
    expected.insert(expected.end(), logon.begin(), logon.end());
    OpenParameters parameters;
    std::string reason;
    ASSERT_TRUE(open_parameters(destination_request("PRD"), &ini, &parameters, &reason)) << c.what;
    EXPECT_EQ(parameters, expected) << c.what;
  }
}

// The logon of a destination keeps its blanks, trailing ones too, as the
// classic library's connect string keeps them in double quotes.
TEST(OpenParameters, DestinationLogonAsItStands) {
  OpenRequest request = destination_request("PRD");
  request.user = "MONITOR     ";
  request.password = "secret    ";
  request.client = "";
  const std::string ini = "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n";
  OpenParameters parameters;
  std::string reason;
  ASSERT_TRUE(open_parameters(request, &ini, &parameters, &reason));
  const OpenParameters expected = {{"ashost", "sap01"},      {"sysnr", "00"},
                                   {"client", ""},           {"user", "MONITOR     "},
                                   {"passwd", "secret    "}, {"lang", "D"}};
  EXPECT_EQ(parameters, expected);
  // A name with a trailing blank is another destination's.
  EXPECT_FALSE(open_parameters(destination_request("PRD "), &ini, &parameters, &reason));
  EXPECT_EQ(reason, "destination PRD  not found in SapRfc.ini");
}

// A blank inside a destination's logon values or its name passes.
TEST(OpenParameters, DestinationLogonWithBlanks) {
  OpenRequest request = destination_request("P RD");
  request.client = " 100";
  request.password = "two words";
  const std::string ini = "DEST=P RD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n";
  OpenParameters parameters;
  std::string reason;
  ASSERT_TRUE(open_parameters(request, &ini, &parameters, &reason)) << reason;
  const OpenParameters expected = {{"ashost", "sap01"}, {"sysnr", "00"},         {"client", " 100"},
                                   {"user", "MONITOR"}, {"passwd", "two words"}, {"lang", "D"}};
  EXPECT_EQ(parameters, expected);
}

TEST(OpenParameters, Refusals) {
  const std::string entry = "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n";
  struct RefusalCase {
    const char* what;
    OpenRequest request;
    std::optional<std::string> ini;  // absent: the file could not be read
    const char* reason;
  };
  OpenRequest gateway = server_request("sap01", 0);
  gateway.route = OpenRoute::kGateway;
  gateway.gateway_host = "gw01";
  gateway.gateway_service = "sapgw00";
  const RefusalCase cases[] = {
      {"no host", server_request(std::nullopt, 0), std::nullopt, "no partner host name given"},
      {"system number 100", server_request("sap01", 100), std::nullopt,
       "invalid system number 100"},
      {"system number -1", server_request("sap01", -1), std::nullopt, "invalid system number -1"},
      {"R/2", gateway, std::nullopt,
       "R/2 connections through a gateway are not supported by the NetWeaver RFC library"},
      {"no file", destination_request("PRD"), std::nullopt,
       "destination PRD not found in SapRfc.ini"},
      {"another name", destination_request("PRD"), "DEST=QAS\nTYPE=A\nASHOST=q\nSYSNR=00\n",
       "destination PRD not found in SapRfc.ini"},
      {"entry without its fields", destination_request("PRD"), "DEST=PRD\nTYPE=A\nASHOST=sap01\n",
       "destination PRD not found in SapRfc.ini"},
      {"TYPE=2", destination_request("PRD"), "DEST=PRD\nTYPE=2\nGWHOST=gw\nGWSERV=sapgw00\n",
       "destination PRD has TYPE=2, which the NetWeaver RFC library does not support"},
      {"entry's system number", destination_request("PRD"),
       "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=100\n", "invalid system number 100"},
  };
  for (const RefusalCase& c : cases) {
    OpenParameters parameters = {{"left", "over"}};
    std::string reason;
    EXPECT_FALSE(open_parameters(c.request, c.ini ? &*c.ini : nullptr, &parameters, &reason))
        << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    EXPECT_TRUE(parameters.empty()) << c.what;
  }
}

}  // namespace

}  // namespace velotrix
