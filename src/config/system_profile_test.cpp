#include "config/system_profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "config/scramble.h"
#include "platform/file.h"

namespace velotrix {

namespace {

// "Secret1" scrambled with the built-in key.
const std::string kSecret1Text = "%4,2qWm]IWCNIRN\x7fIViV7^Jj";

std::string valid_profile() {
  return "* a comment line\r\n"
         "Extcompany.: ACME\r\n"
         "Extproduct.: VELOTRIX\r\n"
         "Destination: PRD\r\n"
         "Client.....: 100 \r\n"
         "User.......: monitor\r\n"
         "Password...: " +
         kSecret1Text +
         "\r\n"
         "Language...: E\r\n"
         "Mode.......: R/3\r\n"
         "Hostname...: 127.0.0.1\r\n"
         "Sysnr......: 00\r\n"
         "Gwhost.....: 127.0.0.1\r\n"
         "Gwservice..: sapgw00\r";
}

// Reads `content` as a profile of the given kind of run. The file is the
// test process's own: ctest runs the tests side by side.
ProfileRead read_profile(const std::string& content, ProfileRun run) {
  const std::string path = testing::TempDir() + "listed_" + std::to_string(getpid()) + ".P00";
  EXPECT_TRUE(write_file(path, content));
  InputFile file;
  EXPECT_TRUE(open_input(path, &file));
  return read_system_profile(&file, "listed.P00", run, kDefaultPasswordKey);
}

ProfileRead read_listed(const std::string& content) {
  return read_profile(content, ProfileRun::kMultiSystem);
}

TEST(ReadSystemProfile, ReadsEveryFieldOfAListedSystem) {
  const ProfileRead read = read_listed(valid_profile());
  ASSERT_TRUE(read.fault.ok());
  const SystemProfile& p = read.profile;
  EXPECT_EQ(p.extcompany, "ACME");
  EXPECT_EQ(p.extproduct, "VELOTRIX");
  EXPECT_EQ(p.destination, "PRD");
  EXPECT_EQ(p.client, "100 ");
  EXPECT_EQ(p.user, "MONITOR");
  EXPECT_EQ(p.password, "Secret1");
  EXPECT_EQ(p.language, "E");
  EXPECT_EQ(p.mode, "R/3");
  EXPECT_EQ(p.hostname, "127.0.0.1");
  EXPECT_EQ(p.sysnr, "00");
  EXPECT_EQ(p.gwhost, "127.0.0.1");
  EXPECT_EQ(p.gwservice, "sapgw00");
}

TEST(ReadSystemProfile, ListedSystemFaultsGiveTheFailedMark) {
  struct Case {
    const char* what;
    std::string content;
    bool failed;
  };
  const std::string profile = valid_profile();
  auto without = [&](const std::string& label) {
    const std::size_t at = profile.find(label);
    return profile.substr(0, at) + profile.substr(profile.find('\n', at) + 1);
  };
  std::string wrong = kSecret1Text;
  wrong[0] = static_cast<char>(('0' ^ kDefaultPasswordKey[0]));  // another check digit
  const Case cases[] = {
      {"valid", profile, false},
      {"no product name", without("Extproduct.:"), false},
      {"empty product name", profile + "\nExtproduct.: \n", false},
      {"no user", without("User.......:"), true},
      {"no password", without("Password...:"), true},
      {"short client", profile + "\nClient.....: 10\n", true},
      {"wrong password", profile + "\nPassword...: " + wrong + "\n", true},
      {"invalid password", profile + "\nPassword...: " + kSecret1Text + "x\n", true},
      {"wrong then valid password", "Password...: " + wrong + "\n" + profile, true},
      {"empty file", "", true},
      {"lower-case label", without("Client.....:") + "\nclient.....: 100\n", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!read_listed(c.content).fault.ok(), c.failed) << c.what;
  }
  // A password that does not unscramble leaves none, and reading goes on.
  const ProfileRead read =
      read_listed(profile + "\nPassword...: " + wrong + "\nClient.....: 200\n");
  EXPECT_EQ(read.profile.password, "");
  EXPECT_EQ(read.profile.user, "MONITOR");
  EXPECT_EQ(read.profile.client, "200");
}

TEST(ReadSystemProfile, TheFirstFaultIsReported) {
  std::string wrong = kSecret1Text;
  wrong[0] = static_cast<char>(('0' ^ kDefaultPasswordKey[0]));
  const std::string profile = valid_profile();
  struct Case {
    std::string content;
    ProfileRun run;
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"User.......: x\nPassword...: " + wrong + "\nPassword...: ab\n", ProfileRun::kSingleSystem,
       ErrorCode::kWrongPassword, "Error 1005: Wrong Password in Profile listed.P00 found..."},
      {"Password...: ab\n" + profile, ProfileRun::kSingleSystem, ErrorCode::kInvalidPassword,
       "Error 1004: Invalid Password in Profile listed.P00 found..."},
      {"Client.....: 100\n", ProfileRun::kSingleSystem, ErrorCode::kUsernameMissing,
       "Error 1006: Username in Profile listed.P00 is missing..."},
      {"User.......: x\n", ProfileRun::kMultiSystem, ErrorCode::kPasswordMissing,
       "Error 1007: Password in Profile listed.P00 is missing..."},
      {profile + "\nExtproduct.: \n", ProfileRun::kSingleSystem, ErrorCode::kInvalidParameters,
       "Error 1003: Invalid Parameter(s) at listed.P00 found..."},
  };
  for (const Case& c : cases) {
    const Status fault = read_profile(c.content, c.run).fault;
    EXPECT_EQ(fault.code(), c.code) << c.content;
    EXPECT_EQ(fault.message(), c.message) << c.content;
  }
}

TEST(ReadSystemProfile, ValuesAndPiecesOfAListedSystem) {
  struct Case {
    const char* what;
    std::string line;
    std::string hostname;
  };
  const Case cases[] = {
      {"value cut after column 73", "Hostname...: " + std::string(59, 'h') + "XY",
       std::string(59, 'h') + "X"},
      {"one character after the colon", "Hostname...:x", ""},
      {"nothing after the colon", "Hostname...:", ""},
      {"a blank value keeps its blanks", "Hostname...:   ", "  "},
      {"label in another case", "HOSTNAME...: h2", ""},
      {"text ends at a NUL", std::string("Hostname...: h3\0tail", 20), "h3"},
      {"a long line goes on as a further line", std::string(199, 'x') + "Hostname...: h4", "h4"},
      {"199 characters are one piece", std::string(198, 'x') + "Hostname...: h5", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_listed(c.line + "\n").profile.hostname, c.hostname) << c.what;
  }
}

}  // namespace

}  // namespace velotrix
