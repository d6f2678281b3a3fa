#include "sim/rfclib/endpoint.h"

#include <gtest/gtest.h>

namespace standin {

namespace {

TEST(Endpoint, ApplicationServerPortIs3300PlusTheSystemNumber) {
  struct Case {
    const char* host;
    long long sysnr;
    const char* text;  // host:port, or the reason
  };
  const Case cases[] = {
      {"127.0.0.1", 0, "127.0.0.1:3300"},
      {"127.0.0.1   ", 99, "127.0.0.1:3399"},
      {"127.255.3.4", 42, "127.255.3.4:3342"},
      {"::1", 1, "::1:3301"},
      {"127.0.0.1", 100, "invalid system number 100"},
      {"127.0.0.1", -1, "invalid system number -1"},
      {nullptr, 0, "no partner host name given"},
      {"   ", 0, "no partner host name given"},
      {"10.0.0.1", 0, "partner '10.0.0.1' is not a local simulator"},
      {"localhost", 0, "partner 'localhost' is not a local simulator"},
      {"128.0.0.1", 0, "partner '128.0.0.1' is not a local simulator"},
      {" 127.0.0.1", 0, "partner ' 127.0.0.1' is not a local simulator"},
      {"127.1", 0, "partner '127.1' is not a local simulator"},
      {"::2", 0, "partner '::2' is not a local simulator"},
      {"::ffff:127.0.0.1", 0, "partner '::ffff:127.0.0.1' is not a local simulator"},
      {"10.0.0.1", 100, "partner '10.0.0.1' is not a local simulator"},
  };
  for (const Case& c : cases) {
    Endpoint e;
    std::string reason;
    const bool ok = server_endpoint(c.host, c.sysnr, e, reason);
    EXPECT_EQ(ok ? endpoint_text(e) : reason, c.text)
        << (c.host ? c.host : "(null)") << " " << c.sysnr;
  }
}

TEST(Endpoint, GatewayServiceIsAPortNumberOrSapgwNN) {
  struct Case {
    const char* service;
    const char* text;
  };
  const Case cases[] = {
      {"3300", "127.0.0.1:3300"},
      {"sapgw07", "127.0.0.1:3307"},
      {"sapgw99  ", "127.0.0.1:3399"},
      {"65535", "127.0.0.1:65535"},
      {"1", "127.0.0.1:1"},
      {"0", "invalid service '0'"},
      {"65536", "invalid service '65536'"},
      {"sapgw7", "invalid service 'sapgw7'"},
      {"sapgw123", "invalid service 'sapgw123'"},
      {"SAPGW07", "invalid service 'SAPGW07'"},
      {"sapgwxx", "invalid service 'sapgwxx'"},
      {" 3300", "invalid service ' 3300'"},
      {"33a", "invalid service '33a'"},
      {"", "invalid service ''"},
      {nullptr, "invalid service ''"},
  };
  for (const Case& c : cases) {
    Endpoint e;
    std::string reason;
    const bool ok = gateway_endpoint("127.0.0.1", c.service, e, reason);
    EXPECT_EQ(ok ? endpoint_text(e) : reason, c.text) << (c.service ? c.service : "(null)");
  }
  Endpoint e;
  std::string reason;
  EXPECT_FALSE(gateway_endpoint(nullptr, "3300", e, reason));
  EXPECT_EQ(reason, "no partner host name given");
  EXPECT_FALSE(gateway_endpoint("192.168.1.1 ", "3300", e, reason));
  EXPECT_EQ(reason, "partner '192.168.1.1' is not a local simulator");
}

TEST(Endpoint, SystemNumberTextCountsItsLeadingDigits) {
  EXPECT_EQ(leading_number("05"), 5);
  EXPECT_EQ(leading_number("7x9"), 7);
  EXPECT_EQ(leading_number("x9"), 0);
  EXPECT_EQ(leading_number(""), 0);
  EXPECT_EQ(leading_number("123"), 123);
  EXPECT_GT(leading_number("99999999999999999999999"), 99);
}

}  // namespace

}  // namespace standin
