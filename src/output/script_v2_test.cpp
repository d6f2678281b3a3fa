/*
 * Checks the name ids and the document text of ScriptV2 against fixed values. An id keys a
 * channel's history in the monitor, so a change to the hash or to the handling of collisions must
 * fail here. The helpers channels_named() and ids_of() take plain names through the conversion and
 * assign_name_ids(), so that the tables can list names next to ids.
 */
#include "output/script_v2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/json_text.h"

namespace velotrix {

namespace {

// The published test vectors of 32-bit FNV-1a.
TEST(Fnv1a32, KnownVectors) {
  // No byte is mixed in, so the result is the starting value itself.
  EXPECT_EQ(fnv1a_32(""), 0x811c9dc5u);
  EXPECT_EQ(fnv1a_32("a"), 0xe40c292cu);
  EXPECT_EQ(fnv1a_32("foobar"), 0xbf9cf968u);
  // Bytes above 127 count as unsigned.
  EXPECT_EQ(fnv1a_32("\xc3\xa4"), ((((0x811c9dc5u ^ 0xc3u) * 16777619u) ^ 0xa4u) * 16777619u));
}

TEST(ScriptV2NameId, MapsTheHashTo100AndUp) {
  // The starting value 2166136261 is above the id count, so the remainder counts: 2166136261 -
  // 2147483548 = 18652713, and the id is 18652813.
  EXPECT_EQ(script_v2_name_id(""), 100u + 0x811c9dc5u % 2147483548u);
  EXPECT_EQ(script_v2_name_id("PRD.P00"), 1954801919u);
  EXPECT_EQ(script_v2_name_id("QAS.P00"), 1764414150u);
  // A hash of 2147483547 is the largest id the monitor takes.
  EXPECT_EQ(fnv1a_32("W7w8{<"), 2147483547u);
  // 100 + 2147483547 gives 2147483647; a hash one higher would start over at 100.
  EXPECT_EQ(script_v2_name_id("W7w8{<"), kScriptV2LargestId);
}

// Names are given as Windows-1252 bytes. The ids stay 0 until assign_name_ids() sets them.
std::vector<ScriptV2Channel> channels_named(const std::vector<std::string>& names) {
  std::vector<ScriptV2Channel> channels;
  for (const std::string& name : names) {
    ScriptV2Channel channel;
    channel.name = characters_of_windows_1252(name);
    channels.push_back(channel);
  }
  return channels;
}

std::vector<std::uint32_t> ids_of(const std::vector<std::string>& names) {
  std::vector<ScriptV2Channel> channels = channels_named(names);
  assign_name_ids(&channels);
  std::vector<std::uint32_t> ids;
  for (const ScriptV2Channel& channel : channels) ids.push_back(channel.id);
  return ids;
}

TEST(AssignNameIds, CollisionsTakeTheNextFreeIdInListingOrder) {
  // SYS049599 and SYS212382 have the same id.
  constexpr std::uint32_t kShared = 1857073254;
  // ASSERT stops the test here if the two names no longer collide, since the table below would
  // then prove nothing.
  ASSERT_EQ(script_v2_name_id("SYS049599"), kShared);
  ASSERT_EQ(script_v2_name_id("SYS212382"), kShared);
  struct Case {
    std::vector<std::string> names;
    std::vector<std::uint32_t> ids;
  };
  // The first two rows swap two names without a collision, and the ids follow the names. The next
  // two swap colliding names, and there the ids follow the position.
  const Case cases[] = {
      {{"PRD.P00", "QAS.P00"}, {1954801919, 1764414150}},
      {{"QAS.P00", "PRD.P00"}, {1764414150, 1954801919}},
      {{"SYS049599", "SYS212382"}, {kShared, kShared + 1}},
      {{"SYS212382", "SYS049599"}, {kShared, kShared + 1}},
      // The same name twice, and a third: each takes the next one free.
      {{"SYS049599", "SYS212382", "SYS049599"}, {kShared, kShared + 1, kShared + 2}},
      // After the largest id comes 100.
      {{"W7w8{<", "W7w8{<", "W7w8{<"}, {kScriptV2LargestId, 100, 101}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids_of(c.names), c.ids) << testing::PrintToString(c.names);
}

TEST(AssignNameIds, HashesTheNamesUtf8Form) {
  // The byte 0xFC must be hashed as C3 BC, the form in which the name stands in the document.
  EXPECT_EQ(ids_of({"K\xfchl"}), std::vector<std::uint32_t>{script_v2_name_id("K\xc3\xbchl")});
}

TEST(ScriptV2Document, WritesStatusMessageAndChannels) {
  // The ids 10 and 21 are set by hand and must come out unchanged.
  ScriptV2Channel dialog{10, U"Used \"Dialog\"", 3, false};
  ScriptV2Channel batch{21, U"Usage Batch", 100, true};
  EXPECT_EQ(script_v2_document(ScriptV2Status::kOk, U"(PRD) all", {dialog, batch}),
            "{\"version\":2,\"status\":\"ok\",\"message\":\"(PRD) all\",\"channels\":["
            "{\"id\":10,\"name\":\"Used \\\"Dialog\\\"\",\"type\":\"integer\",\"kind\":\"count\","
            "\"value\":3},"
            "{\"id\":21,\"name\":\"Usage Batch\",\"type\":\"integer\",\"kind\":\"percent\","
            "\"value\":100}]}\n");
  EXPECT_EQ(script_v2_document(ScriptV2Status::kWarning, U"", {}),
            "{\"version\":2,\"status\":\"warning\",\"message\":\"\"}\n");
  EXPECT_EQ(script_v2_document(ScriptV2Status::kError, U"Error 1011: x", {}),
            "{\"version\":2,\"status\":\"error\",\"message\":\"Error 1011: x\"}\n");
}

TEST(ScriptV2Document, CutsTheMessageTo2000Characters) {
  const std::string prefix = "{\"version\":2,\"status\":\"error\",\"message\":\"";
  // 1999 characters and an escaped one: all kept.
  std::u32string message(1999, U'a');
  message += U'\x01';
  EXPECT_EQ(script_v2_document(ScriptV2Status::kError, message, {}),
            prefix + std::string(1999, 'a') + "\\u0001\"}\n");
  // One more: the 2001st goes, whatever its size in bytes.
  message += U'\x20AC';
  EXPECT_EQ(script_v2_document(ScriptV2Status::kError, message, {}),
            prefix + std::string(1999, 'a') + "\\u0001\"}\n");
  // 2000 two-byte characters stay whole: 4000 bytes.
  const std::u32string umlauts(2001, U'\xe4');
  // The expected text is built from 2000 pairs of bytes, while the input holds 2001 characters.
  std::string kept;
  for (int i = 0; i < 2000; ++i) kept += "\xc3\xa4";
  EXPECT_EQ(script_v2_document(ScriptV2Status::kError, umlauts, {}), prefix + kept + "\"}\n");
}

}  // namespace

}  // namespace velotrix
