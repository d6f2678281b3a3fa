#include "binding/open_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velotrix {

void PrintTo(const OpenParameter& p, std::ostream* out) {
  *out << p.name << "=" << testing::PrintToString(p.value);
}

namespace {

ConnectionOptions options_with(int mode, const void* details) {
  ConnectionOptions options{};
  options.destination = "PRD";
  options.mode = mode;
  options.details = details;
  options.client = "100";
  options.user = "MONITOR     ";
  options.password = "secret    ";
  options.language = "E";
  return options;
}

TEST(OpenParameters, ServerOptionsGiveTheLogonAsGiven) {
  const ServerOptions server = {"sap01", 0, nullptr, nullptr};
  const ConnectionOptions options = options_with(kRfcModeServer, &server);
  OpenParameters parameters;
  std::string reason;
  ASSERT_TRUE(parameters_from_options(&options, &parameters, &reason));
  const OpenParameters expected = {{"ashost", "sap01"},      {"sysnr", "00"},
                                   {"client", "100"},        {"user", "MONITOR     "},
                                   {"passwd", "secret    "}, {"lang", "E"}};
  EXPECT_EQ(parameters, expected);
}

TEST(OpenParameters, GatewayOfTheServerWhenGiven) {
  const ServerOptions server = {"sap01", 7, "gw01", "sapgw07"};
  const ConnectionOptions options = options_with(kRfcModeServer, &server);
  OpenParameters parameters;
  std::string reason;
  ASSERT_TRUE(parameters_from_options(&options, &parameters, &reason));
  const OpenParameters expected = {{"ashost", "sap01"},      {"sysnr", "07"},
                                   {"gwhost", "gw01"},       {"gwserv", "sapgw07"},
                                   {"client", "100"},        {"user", "MONITOR     "},
                                   {"passwd", "secret    "}, {"lang", "E"}};
  EXPECT_EQ(parameters, expected);
}

TEST(OpenParameters, NoHostNameIsRefused) {
  const ServerOptions server = {nullptr, 12, nullptr, nullptr};
  const ConnectionOptions options = options_with(kRfcModeServer, &server);
  OpenParameters parameters;
  std::string reason;
  EXPECT_FALSE(parameters_from_options(&options, &parameters, &reason));
  EXPECT_TRUE(parameters.empty());
  EXPECT_EQ(reason, "no partner host name given");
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
  const ServerOptions server = {"sap01", 100, nullptr, nullptr};
  const ConnectionOptions options = options_with(kRfcModeServer, &server);
  OpenParameters parameters;
  std::string reason;
  EXPECT_FALSE(parameters_from_options(&options, &parameters, &reason));
  EXPECT_EQ(reason, "invalid system number 100");
}

TEST(OpenParameters, GatewayModeIsRefused) {
  const GatewayOptions gateway = {"gw01", "sapgw00"};
  const ConnectionOptions options = options_with(kRfcModeGateway, &gateway);
  OpenParameters parameters;
  std::string reason;
  EXPECT_FALSE(parameters_from_options(&options, &parameters, &reason));
  EXPECT_TRUE(parameters.empty());
  EXPECT_EQ(reason,
            "R/2 connections through a gateway are not supported by the NetWeaver RFC library");
}

TEST(ConnectFields, Words) {
  struct WordsCase {
    const char* text;
    bool valid;
    const char* user;
    const char* destination;
    bool has_destination;
  };
  const WordsCase cases[] = {
      {"CLIENT=100 USER=MON PASSWD=pw LANG=D DEST=PRD", true, "MON", "PRD", true},
      {"  DEST=PRD    USER=MON  ", true, "MON", "PRD", true},
      {"USER=MON", true, "MON", "", false},
      {"USER= DEST=", true, "", "", true},
      {"USER=a=b DEST=PRD", true, "a=b", "PRD", true},
      {"USER=MON DEST=PRD USER=X", false, "", "", false},
      {"USER=MON NOEQUALS DEST=PRD", false, "", "", false},
      {"user=MON DEST=PRD", false, "", "", false},
      {"HOST=x DEST=PRD", false, "", "", false},
  };
  for (const WordsCase& c : cases) {
    ConnectFields fields;
    EXPECT_EQ(parse_connect_fields(c.text, &fields), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(fields.user, c.user) << c.text;
    EXPECT_EQ(fields.destination, c.destination) << c.text;
    EXPECT_EQ(fields.has_destination, c.has_destination) << c.text;
  }
}

constexpr const char* kConnect = "CLIENT=100 USER=MONITOR PASSWD=secret LANG=D DEST=PRD";

TEST(DestinationParameters, ApplicationServerWithRouter) {
  const std::string ini =
      "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=3\nGWHOST=gw01\nGWSERV=sapgw03\n"
      "SAPROUTER=/H/r/S/3299/H/\n";
  OpenParameters parameters;
  std::string reason;
  ASSERT_TRUE(parameters_from_destination(kConnect, &ini, &parameters, &reason));
  const OpenParameters expected = {{"ashost", "sap01"},
                                   {"sysnr", "03"},
                                   {"gwhost", "gw01"},
                                   {"gwserv", "sapgw03"},
                                   {"saprouter", "/H/r/S/3299/H/"},
                                   {"client", "100"},
                                   {"user", "MONITOR"},
                                   {"passwd", "secret"},
                                   {"lang", "D"}};
  EXPECT_EQ(parameters, expected);
}

TEST(DestinationParameters, ApplicationServerAlone) {
  const std::string ini = "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n";
  OpenParameters parameters;
  std::string reason;
  ASSERT_TRUE(parameters_from_destination(kConnect, &ini, &parameters, &reason));
  const OpenParameters expected = {{"ashost", "sap01"}, {"sysnr", "00"},      {"client", "100"},
                                   {"user", "MONITOR"}, {"passwd", "secret"}, {"lang", "D"}};
  EXPECT_EQ(parameters, expected);
}

TEST(DestinationParameters, MessageServer) {
  const std::string ini =
      "DEST=PRD\nTYPE=B\nMSHOST=ms01\nMSSERV=3600\nR3NAME=PRD\nGROUP=SPACE\n"
      "SAPROUTER=/H/r/H/\n";
  OpenParameters parameters;
  std::string reason;
  ASSERT_TRUE(parameters_from_destination(kConnect, &ini, &parameters, &reason));
  const OpenParameters expected = {{"mshost", "ms01"},  {"msserv", "3600"},       {"r3name", "PRD"},
                                   {"group", "SPACE"},  {"saprouter", "/H/r/H/"}, {"client", "100"},
                                   {"user", "MONITOR"}, {"passwd", "secret"},     {"lang", "D"}};
  EXPECT_EQ(parameters, expected);
}

TEST(DestinationParameters, Refusals) {
  struct RefusalCase {
    const char* connect;
    const char* ini;  // null: no file
    const char* reason;
  };
  const RefusalCase cases[] = {
      {kConnect, nullptr, "destination PRD not found in SapRfc.ini"},
      {kConnect, "DEST=QAS\nTYPE=A\nASHOST=q\nSYSNR=00\n",
       "destination PRD not found in SapRfc.ini"},
      {kConnect, "DEST=PRD\nTYPE=A\nASHOST=sap01\n", "destination PRD not found in SapRfc.ini"},
      {kConnect, "DEST=PRD\nTYPE=2\nGWHOST=gw\nGWSERV=sapgw00\n",
       "destination PRD has TYPE=2, which the NetWeaver RFC library does not support"},
      {kConnect, "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=100\n", "invalid system number 100"},
      {"CLIENT=100 USER=MONITOR", "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n",
       "invalid connect string"},
      {"CLIENT=100 PASSWD=has blank DEST=PRD", "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n",
       "invalid connect string"},
  };
  for (const RefusalCase& c : cases) {
    const std::string ini = c.ini != nullptr ? c.ini : "";
    OpenParameters parameters;
    std::string reason;
    EXPECT_FALSE(parameters_from_destination(c.connect, c.ini != nullptr ? &ini : nullptr,
                                             &parameters, &reason))
        << c.connect;
    EXPECT_EQ(reason, c.reason) << c.connect << " / " << (c.ini != nullptr ? c.ini : "(none)");
  }
}

}  // namespace

}  // namespace velotrix
