#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/private_directory.h"

namespace velotrix {
namespace {

// The program directory the cases use, and its directory's name.
constexpr const char* kProgramDirectory = "/opt/paessler/share/scripts/";
constexpr const char* kHash = "fb7e8835";
// A user other than the process's, for the directories planted as another's.
constexpr uid_t kOtherUser = 65533;

std::string user_name() {
  return "velotrix-" + std::to_string(geteuid());
}

mode_t mode_of(const std::string& path) {
  struct stat status;
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Keeps TMPDIR as it was before the test.
class TmpdirKept {
 public:
  TmpdirKept() {
    if (const char* value = getenv("TMPDIR")) kept_ = value;
  }
  ~TmpdirKept() {
    if (kept_) {
      setenv("TMPDIR", kept_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> kept_;
};

// Keeps the process's umask as it was before the test.
class UmaskKept {
 public:
  UmaskKept() : kept_(umask(0)) { umask(kept_); }
  ~UmaskKept() { umask(kept_); }

 private:
  mode_t kept_;
};

// A temporary directory of the test's own, made afresh, with the sticky bit
// and access for all as /tmp has.
std::string fresh_temporary(const std::string& name) {
  const std::string base = testing::TempDir() + "velotrix-private-" + name;
  std::filesystem::remove_all(base);
  EXPECT_EQ(mkdir(base.c_str(), 0700), 0) << base;
  EXPECT_EQ(chmod(base.c_str(), 01777), 0) << base;
  return base;
}

TEST(PrivateDirectory, TheTemporaryDirectoryIsTmpdirWhenAbsolute) {
  const TmpdirKept kept;
  struct Case {
    const char* tmpdir;  // null: unset
    const char* temporary;
  };
  const Case cases[] = {
      {nullptr, "/tmp"},          {"", "/tmp"}, {"relative/tmp", "/tmp"}, {"/var/tmp", "/var/tmp"},
      {"/var/tmp//", "/var/tmp"}, {"/", "/"},   {"C:\\Temp", "/tmp"},
  };
  for (const Case& c : cases) {
    if (c.tmpdir == nullptr) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", c.tmpdir, 1);
    }
    EXPECT_EQ(temporary_directory(), c.temporary) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

TEST(PrivateDirectory, EachProgramDirectoryHasItsOwnName) {
  struct Case {
    const char* program_directory;
    const char* hash;
  };
  const Case cases[] = {
      {"", "811c9dc5"},
      {"a", "e40c292c"},
      {"foobar", "bf9cf968"},
      {kProgramDirectory, kHash},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program_directory_hash(c.program_directory), c.hash) << c.program_directory;
  }
}

// What lies in the private directory's place before the run, and what the
// run says of it.
TEST(PrivateDirectory, UsedOnlyWhenTheUsersOwnAndClosedToOthers) {
  const UmaskKept kept;
  const bool superuser = geteuid() == 0;
  struct Case {
    const char* name;
    // Plants what lies there before; given the temporary directory, the
    // user's level and the program directory's level.
    std::function<void(const std::string&, const std::string&, const std::string&)> plant;
    // Empty: the directory is used; else the failure's message, "{U}" and
    // "{O}" standing for the user's level and the program directory's.
    const char* refusal;
    bool needs_superuser = false;   // to plant another user's directory
    bool not_as_superuser = false;  // the superuser may write anywhere
  };
  const auto nothing = [](const std::string&, const std::string&, const std::string&) {};
  const auto both_levels = [](const std::string&, const std::string& user, const std::string& own) {
    ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  };
  const Case cases[] = {
      {"fresh", nothing, ""},
      {"fresh, under a umask that takes the owner's bits",
       [](const std::string&, const std::string&, const std::string&) { umask(0277); }, ""},
      {"existing, the user's own and closed", both_levels, ""},
      {"the user's level only",
       [](const std::string&, const std::string& user, const std::string&) {
         ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
       },
       ""},
      {"a link in the program directory's place",
       [](const std::string& temporary, const std::string& user, const std::string& own) {
         ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
         ASSERT_EQ(mkdir((temporary + "/elsewhere").c_str(), 0700), 0);
         ASSERT_EQ(symlink((temporary + "/elsewhere").c_str(), own.c_str()), 0);
       },
       "{O} is a link"},
      {"a link in the user's place",
       [](const std::string& temporary, const std::string& user, const std::string&) {
         ASSERT_EQ(mkdir((temporary + "/elsewhere").c_str(), 0700), 0);
         ASSERT_EQ(symlink((temporary + "/elsewhere").c_str(), user.c_str()), 0);
       },
       "{U} is a link"},
      {"a link to nothing in the user's place",
       [](const std::string& temporary, const std::string& user, const std::string&) {
         ASSERT_EQ(symlink((temporary + "/gone").c_str(), user.c_str()), 0);
       },
       "{U} is a link"},
      {"a file in the program directory's place",
       [](const std::string&, const std::string& user, const std::string& own) {
         ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
         ASSERT_TRUE(write_file(own, "x"));
       },
       "{O} is not a directory"},
      {"the user's level open to its group",
       [](const std::string&, const std::string& user, const std::string&) {
         ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
         ASSERT_EQ(chmod(user.c_str(), 0750), 0);
       },
       "{U} is open to other users"},
      {"the program directory's level searchable by others",
       [both_levels](const std::string& temporary, const std::string& user,
                     const std::string& own) {
         both_levels(temporary, user, own);
         ASSERT_EQ(chmod(own.c_str(), 0701), 0);
       },
       "{O} is open to other users"},
      {"the user's level another user's",
       [](const std::string&, const std::string& user, const std::string&) {
         ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
         ASSERT_EQ(chown(user.c_str(), kOtherUser, kOtherUser), 0);
       },
       "{U} belongs to another user", true},
      {"the program directory's level another user's",
       [both_levels](const std::string& temporary, const std::string& user,
                     const std::string& own) {
         both_levels(temporary, user, own);
         ASSERT_EQ(chown(own.c_str(), kOtherUser, kOtherUser), 0);
       },
       "{O} belongs to another user", true},
      {"the program directory's level not writable",
       [both_levels](const std::string& temporary, const std::string& user,
                     const std::string& own) {
         both_levels(temporary, user, own);
         ASSERT_EQ(chmod(own.c_str(), 0500), 0);
       },
       "{O} is not writable", false, true},
      {"the user's level taking no new directory",
       [](const std::string&, const std::string& user, const std::string&) {
         ASSERT_EQ(mkdir(user.c_str(), 0500), 0);
       },
       "{O} cannot be made", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.needs_superuser && !superuser) || (c.not_as_superuser && superuser)) continue;
    const std::string temporary = fresh_temporary("case");
    const std::string user = temporary + "/" + user_name();
    const std::string own = user + "/" + kHash;
    c.plant(temporary, user, own);
    std::string directory = "(unchanged)";
    const Status status = private_directory_under(temporary, kProgramDirectory, &directory);
    umask(022);
    const std::string refusal = c.refusal;
    if (refusal.empty()) {
      ASSERT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(directory, own + "/");
      for (const std::string& level : {user, own}) EXPECT_EQ(mode_of(level), 0700u) << level;
      EXPECT_TRUE(write_file(directory + "Dev_Rfc.Trc", "block\n"));
    } else {
      ASSERT_FALSE(status.ok());
      std::string expected = refusal;
      if (expected.starts_with("{U}")) expected.replace(0, 3, user);
      if (expected.starts_with("{O}")) expected.replace(0, 3, own);
      EXPECT_EQ(status.message(), expected);
      EXPECT_EQ(directory, "(unchanged)");
    }
    chmod(user.c_str(), 0700);
    std::filesystem::remove_all(temporary);
  }
}

TEST(PrivateDirectory, AMissingTemporaryDirectoryCannotBeOpened) {
  const std::string temporary = testing::TempDir() + "velotrix-private-missing";
  std::filesystem::remove_all(temporary);
  std::string directory;
  const Status status = private_directory_under(temporary, kProgramDirectory, &directory);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), temporary + " cannot be opened");
}

// Two program directories, two directories; the same one found again.
TEST(PrivateDirectory, OnePerProgramDirectoryUnderTmpdir) {
  const TmpdirKept kept;
  const std::string temporary = fresh_temporary("tmpdir");
  setenv("TMPDIR", (temporary + "/").c_str(), 1);
  std::string first;
  std::string second;
  std::string again;
  ASSERT_TRUE(private_directory(kProgramDirectory, &first).ok());
  ASSERT_TRUE(private_directory("/srv/other/scripts/", &second).ok());
  ASSERT_TRUE(private_directory(kProgramDirectory, &again).ok());
  EXPECT_EQ(first, temporary + "/" + user_name() + "/" + kHash + "/");
  EXPECT_EQ(second, temporary + "/" + user_name() + "/" +
                        program_directory_hash("/srv/other/scripts/") + "/");
  EXPECT_EQ(again, first);
  std::filesystem::remove_all(temporary);
}

// The directory is named as the file functions name files: with a drive
// root, it is made below it, where they then write.
TEST(PrivateDirectory, MadeWhereTheFileFunctionsLookForIt) {
  const std::string root = fresh_temporary("root");
  ASSERT_EQ(mkdir((root + "/tmp").c_str(), 01777), 0);
  setenv("VELOTRIX_ROOT", root.c_str(), 1);
  std::string directory;
  const Status status = private_directory_under("/tmp", kProgramDirectory, &directory);
  EXPECT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(directory, "/tmp/" + user_name() + "/" + kHash + "/");
  EXPECT_TRUE(write_file(directory + "Velotrix.Log", "0 program started velotrix\n"));
  unsetenv("VELOTRIX_ROOT");
  EXPECT_TRUE(std::filesystem::is_regular_file(root + "/tmp/" + user_name() + "/" + kHash +
                                               "/Velotrix.Log"));
  std::filesystem::remove_all(root);
}

// A message shows a name's bytes as they are, its UTF-8 form each byte as
// its Windows-1252 character.
TEST(PrivateDirectory, TheRefusalInUtf8) {
  const std::string temporary = fresh_temporary("caf\xE9");
  const std::string user = temporary + "/" + user_name();
  ASSERT_EQ(symlink("/nowhere", user.c_str()), 0);
  std::string directory;
  const Status status = private_directory_under(temporary, kProgramDirectory, &directory);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), user + " is a link");
  ASSERT_NE(status.utf8_message(), nullptr);
  EXPECT_NE(status.utf8_message()->find("caf\xC3\xA9/"), std::string::npos)
      << *status.utf8_message();
  std::filesystem::remove_all(temporary);
}

}  // namespace
}  // namespace velotrix
