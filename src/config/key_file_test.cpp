#include "config/key_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velotrix {

namespace {

const std::string kKeyLine = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f01";

TEST(KeyFile, ReadsTheFirstLineOnly) {
  struct Case {
    const char* what;
    std::string content;
    KeyFile result;
  };
  const Case cases[] = {
      {"bare line", kKeyLine, KeyFile::kLoaded},
      {"LF", kKeyLine + "\n", KeyFile::kLoaded},
      {"CR LF and more lines", kKeyLine + "\r\nanything else\n", KeyFile::kLoaded},
      {"trailing CR", kKeyLine + "\r", KeyFile::kLoaded},
      {"two CRs", kKeyLine + "\r\r\n", KeyFile::kInvalid},
      {"trailing blank", kKeyLine + " \n", KeyFile::kInvalid},
      {"longer line", kKeyLine + "01\n", KeyFile::kInvalid},
      {"key on the second line", "\n" + kKeyLine + "\n", KeyFile::kInvalid},
      {"NUL inside", kKeyLine.substr(0, 10) + std::string(1, '\0') + kKeyLine.substr(11),
       KeyFile::kInvalid},
      {"empty file", "", KeyFile::kInvalid},
      {"byte 00", "00" + kKeyLine.substr(2), KeyFile::kInvalid},
  };
  const std::string path = testing::TempDir() + "Velotrix.Key";
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file(path, c.content));
    PasswordKey key = kDefaultPasswordKey;
    EXPECT_EQ(read_key_file(path, &key), c.result) << c.what;
    if (c.result == KeyFile::kLoaded) {
      EXPECT_EQ(password_key_text(key), kKeyLine) << c.what;
    } else {
      EXPECT_EQ(key, kDefaultPasswordKey) << c.what;
    }
  }
  remove_file(path);
}

TEST(KeyFile, MissingFileAndDirectoryMeanNoKeyFile) {
  PasswordKey key = kDefaultPasswordKey;
  EXPECT_EQ(read_key_file(testing::TempDir() + "no-such.key", &key), KeyFile::kAbsent);
  const std::string dir = testing::TempDir() + "key-dir";
  std::filesystem::create_directories(dir);
  EXPECT_EQ(read_key_file(dir, &key), KeyFile::kAbsent);
  EXPECT_EQ(key, kDefaultPasswordKey);
}

#ifndef _WIN32
TEST(KeyFile, PresentButUnreadable) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string path = testing::TempDir() + "unreadable.key";
  ASSERT_TRUE(write_file(path, kKeyLine + "\n"));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  PasswordKey key = kDefaultPasswordKey;
  EXPECT_EQ(read_key_file(path, &key), KeyFile::kUnreadable);
  EXPECT_EQ(key, kDefaultPasswordKey);
  chmod(path.c_str(), 0600);
  remove_file(path);
}
#endif

}  // namespace

}  // namespace velotrix
