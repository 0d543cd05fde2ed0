/*
 * Checks TLoadCheckpoint, the record that lets an interrupted load resume. Its path is derived
 * from the session file, so different spellings of one session path share one checkpoint and
 * another session gets its own. Save writes a file readable by the owner only, and Read returns
 * what was saved. SameSource compares the stored size and modification time with the source now.
 * Remove deletes the file and is harmless when none exists, and a malformed file makes Read throw
 * an Error that says how to continue.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/Errors.h"
#include "run/LoadCheckpoint.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(TLoadCheckpoint, SavedReadBackPrivateAndRemoved) {
  test::TempDir dir;
  const std::string session = dir.Write("daily.ldr", "[Load]\r\n");
  const TLoadCheckpoint checkpoint = TLoadCheckpoint::ForSession(session);
  // Any spelling of the session's path names the same checkpoint, in the per-user data folder.
  EXPECT_EQ(TLoadCheckpoint::PathFor(dir.Path() + "/./daily.ldr"), checkpoint.Path());
  EXPECT_NE(TLoadCheckpoint::PathFor(dir.Write("other.ldr", "")), checkpoint.Path());
  // Before any Save the checkpoint file is absent, and Read reports that as an empty optional
  // rather than an error.
  EXPECT_FALSE(checkpoint.Read().has_value());

  TCheckpointData data;
  data.Session = session;
  // ReadIdentity fills the source fields from the file as it is now; "a\n1\n" is 4 bytes, which is
  // the SourceSize read back below.
  ASSERT_TRUE(TLoadCheckpoint::ReadIdentity(dir.Write("rows.csv", "a\n1\n"), data));
  data.Offset = 2;
  data.Records = 1;
  data.Row = 0;
  // A value above the 32-bit range checks that Committed survives the text round trip without
  // truncation.
  data.Committed = 12345678901;
  checkpoint.Save(data);
  struct stat st {};
  ASSERT_EQ(::stat(checkpoint.Path().c_str(), &st), 0);
  // Only the owner's read and write bits may be set on the saved file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto back = checkpoint.Read();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Source, data.Source);
  EXPECT_EQ(back->SourceSize, 4);
  EXPECT_EQ(back->SourceMTimeNs, data.SourceMTimeNs);
  EXPECT_EQ(back->Offset, 2);
  EXPECT_EQ(back->Committed, 12345678901);
  std::string why;
  EXPECT_TRUE(TLoadCheckpoint::SameSource(*back, data.Source, why)) << why;
  // Rewriting the source to 6 bytes changes its size, so SameSource refuses the checkpoint and
  // explains why.
  dir.Write("rows.csv", "a\n1\n2\n");
  EXPECT_FALSE(TLoadCheckpoint::SameSource(*back, data.Source, why));
  EXPECT_THAT(why, HasSubstr("changed since the interrupted run"));

  checkpoint.Remove();
  EXPECT_FALSE(checkpoint.Read().has_value());
  checkpoint.Remove();  // nothing to remove is no error
}

TEST(TLoadCheckpoint, ADamagedCheckpointSaysHowToGoOn) {
  test::TempDir dir;
  const TLoadCheckpoint checkpoint = TLoadCheckpoint::ForSession(dir.Write("a.ldr", ""));
  // A non-numeric Offset cannot be parsed, which Read treats as damage instead of returning
  // partial data.
  std::ofstream(checkpoint.Path()) << "Source=/x\nOffset=twelve\n";
  EXPECT_THAT([&] { checkpoint.Read(); },
              ThrowsMessage<Error>(HasSubstr("is damaged; remove it to run the session from the start")));
}

}  // namespace
}  // namespace corvina
