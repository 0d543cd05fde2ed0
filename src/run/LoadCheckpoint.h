#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace corvina {

// How far a load got: every source row before the position is committed or rejected.
struct TCheckpointData {
  std::string Session;          // the session file
  std::string Source;           // the source file, absolute
  std::int64_t SourceSize = 0;  // the source file's identity: size and modification time
  std::int64_t SourceMTimeNs = 0;
  std::int64_t Offset = 0;     // byte offset of the first row not settled
  std::int32_t Records = 0;    // records before it, a header included
  std::int32_t Row = 0;        // data rows before it
  std::int64_t Committed = 0;  // rows committed by the runs so far
  // A transaction prepared and decided but perhaps not committed when the run ended: the position
  // above counts it as committed, so the next run commits it should the server still hold it.
  std::string Prepared;
};

// The checkpoint file of one session, in the per-user data folder. Written at each commit
// (a new file renamed over the old one, mode 0600, so a run killed at any moment leaves either
// checkpoint whole), removed when the item finishes, read by the next run to resume or to warn.
class TLoadCheckpoint {
 public:
  explicit TLoadCheckpoint(std::string path, std::string sessionFile = {})
      : FPath(std::move(path)), FSessionFile(std::move(sessionFile)) {}
  static TLoadCheckpoint ForSession(const std::string& sessionFile) {
    return TLoadCheckpoint(PathFor(sessionFile), sessionFile);
  }

  // The checkpoint file of a session file (any spelling of its path gives the same file).
  static std::string PathFor(const std::string& sessionFile);

  const std::string& Path() const { return FPath; }
  const std::string& SessionFile() const { return FSessionFile; }
  // The ids of the two-phase transactions of this session's loads begin with it.
  std::string TransactionPrefix() const;
  // Nothing when there is no checkpoint; raises when it cannot be read or makes no sense.
  std::optional<TCheckpointData> Read() const;
  void Save(const TCheckpointData& data) const;
  void Remove() const;

  // Fills the source identity of data from the file; false when it cannot be read, or cannot be
  // read again (standard input, a named pipe).
  static bool ReadIdentity(const std::string& path, TCheckpointData& data);
  // Whether the source file is still the one of the checkpoint; `why` says what changed.
  static bool SameSource(const TCheckpointData& data, const std::string& path, std::string& why);

 private:
  std::string FPath;
  std::string FSessionFile;
};

}  // namespace corvina
