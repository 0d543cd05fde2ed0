/*
 * Decides how a source path is read and gives stream access to the sources that are not read as
 * plain files. SourceKindOf calls standard input and any existing non-regular, non-directory path
 * a pipe, names the compressed kinds by suffix, and takes everything else as a plain file;
 * OpenSourceStream builds a pipe stream, hands compressed kinds to the decoders and refuses plain
 * files. TSourceStream::Read gathers ReadSome results and advances the position, which Seek uses
 * to move forward by reading and discarding, or backward by Restart and reading again from zero.
 * Every stream on one pipe shares a single TPipeHead that keeps the pipe's first bytes so the
 * sample and the load can both read them.
 */
#include "text/SourceStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "base/Errors.h"

namespace corvina {

namespace {

// The path "-" names standard input.
constexpr std::string_view kStdin = "-";

struct TSuffix {
  std::string_view Text;
  TSourceKind Kind;
};
// Suffixes are matched in this order and case-sensitively, and the path must be longer than the
// suffix, so ".gz" alone is a plain file.
constexpr TSuffix kSuffixes[] = {
    {".gz", TSourceKind::Gzip}, {".zst", TSourceKind::Zstd}, {".bz2", TSourceKind::Bzip2}, {".xz", TSourceKind::Xz}};

const TSuffix* SuffixOf(std::string_view path) {
  for (const TSuffix& suffix : kSuffixes) {
    if (path.size() > suffix.Text.size() && path.substr(path.size() - suffix.Text.size()) == suffix.Text)
      return &suffix;
  }
  return nullptr;
}

std::string CannotOpenText(const std::string& path, int error) {
  return "Cannot open \"" + SourceDisplayName(path) + "\": " + std::strerror(error);
}

// Standard input or one named pipe, shared by every stream opened on it in this process. The
// first kKeptBytes read are kept: the sample and the load's first blocks read them again.
class TPipeHead {
 public:
  static constexpr std::size_t kKeptBytes = 16u << 20;

  TPipeHead(std::string name, int fd) : FName(std::move(name)), FFd(fd) {}
  TPipeHead(const TPipeHead&) = delete;
  TPipeHead& operator=(const TPipeHead&) = delete;

  // The map lives for the whole process; a path that realpath cannot resolve is keyed as spelled.
  // Standard input uses descriptor 0 and is never opened.
  static TPipeHead& Of(const std::string& path) {
    static std::map<std::string, std::unique_ptr<TPipeHead>> heads;
    // One head per pipe however its path is spelled: a second open would wait for a new writer.
    std::string key = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      key = resolved;
      std::free(resolved);
    }
    auto& head = heads[key];
    if (!head) {
      int fd = STDIN_FILENO;
      if (path != kStdin) {
        // Waits for a writer, as a reader of a named pipe does.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
          const int error = errno;
          // The empty entry is removed so that a later call tries to open the pipe again.
          heads.erase(key);
          throw Error(CannotOpenText(path, error));
        }
      }
      head = std::make_unique<TPipeHead>(path, fd);
    }
    return *head;
  }

  // Bytes at position, which is a kept byte or the next byte of the pipe.
  std::size_t ReadAt(std::int64_t position, char* buffer, std::size_t size) {
    const auto at = static_cast<std::size_t>(position);
    if (at < FKept.size()) {
      const std::size_t n = std::min(size, FKept.size() - at);
      std::memcpy(buffer, FKept.data() + at, n);
      return n;
    }
    if (position != FConsumed) throw ItemError(ReadAgainText(position));
    if (FEnded) return 0;
    ssize_t n;
    do {
      n = ::read(FFd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw ItemError("Cannot read \"" + SourceDisplayName(FName) + "\": " + std::strerror(errno));
    if (n == 0) FEnded = true;
    const auto got = static_cast<std::size_t>(n);
    // Bytes are kept only while every byte consumed so far is kept, so the kept bytes always form
    // the pipe's first bytes, up to kKeptBytes.
    if (FKept.size() == static_cast<std::size_t>(FConsumed) && FKept.size() < kKeptBytes) {
      FKept.insert(FKept.end(), buffer, buffer + std::min(got, kKeptBytes - FKept.size()));
    }
    FConsumed += n;
    return got;
  }

  std::string ReadAgainText(std::int64_t position) const {
    return "Cannot read \"" + SourceDisplayName(FName) + "\" again from byte " + std::to_string(position) +
           ": a pipe is read once, and only its first " + std::to_string(kKeptBytes) + " bytes are kept";
  }

  // Whether a reader now at `from` can read on at offset.
  bool CanGo(std::int64_t from, std::int64_t offset) const {
    // Once bytes beyond the kept ones have been consumed, a reader may only stay where it is, or
    // go forward when it sits at the pipe's read point.
    if (static_cast<std::size_t>(FConsumed) == FKept.size()) return true;  // every byte so far is kept
    return offset == from || (from == FConsumed && offset > from);
  }

 private:
  std::string FName;
  int FFd;
  std::vector<char> FKept;
  std::int64_t FConsumed = 0;  // bytes read from the pipe
  bool FEnded = false;
};

class TPipeStream final : public TSourceStream {
 public:
  TPipeStream(const std::string& path, TPipeHead& head) : TSourceStream(path), FHead(head) {}
  bool CanSeek(std::int64_t offset) const override { return FHead.CanGo(Position(), offset); }

 protected:
  std::size_t ReadSome(char* buffer, std::size_t size) override { return FHead.ReadAt(Position(), buffer, size); }
  // Nothing to reset: after Seek sets the position back to 0, the head serves the kept bytes
  // again.
  void Restart() override {}
  std::string SeekRefusal(std::int64_t offset) const override { return FHead.ReadAgainText(offset); }

 private:
  TPipeHead& FHead;
};

}  // namespace

TSourceKind SourceKindOf(const std::string& path) {
  if (path == kStdin) return TSourceKind::Pipe;
  struct stat st {};
  // A path that cannot be stat'ed falls through to the suffix test and, without one, counts as a
  // plain file.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return TSourceKind::Pipe;
  const TSuffix* suffix = SuffixOf(path);
  return suffix != nullptr ? suffix->Kind : TSourceKind::File;
}

bool IsPipeSource(const std::string& path) { return SourceKindOf(path) == TSourceKind::Pipe; }

// Only plain files have a size known before reading; pipes and compressed sources do not.
bool SourceSizeIsKnown(const std::string& path) { return SourceKindOf(path) == TSourceKind::File; }

bool SourceExists(const std::string& path) {
  struct stat st {};
  // Standard input always exists; directories never count as sources.
  return path == kStdin || (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode));
}

std::string WithoutCompressionSuffix(const std::string& path) {
  const TSuffix* suffix = SuffixOf(path);
  return suffix != nullptr ? path.substr(0, path.size() - suffix->Text.size()) : path;
}

std::string SourceDisplayName(const std::string& path) { return path == kStdin ? "standard input" : path; }

// Keeps calling ReadSome until the buffer is full or a call returns 0; the position advances by
// each chunk delivered.
std::size_t TSourceStream::Read(char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t n = ReadSome(buffer + done, size - done);
    if (n == 0) break;
    done += n;
    FPosition += static_cast<std::int64_t>(n);
  }
  return done;
}

std::string TSourceStream::SeekRefusal(std::int64_t offset) const {
  return "Cannot read \"" + SourceDisplayName(FPath) + "\" again from byte " + std::to_string(offset);
}

void TSourceStream::Seek(std::int64_t offset) {
  if (offset == FPosition) return;
  if (!CanSeek(offset)) throw ItemError(SeekRefusal(offset));
  // Going back means starting over from byte 0 and reading forward to the offset.
  if (offset < FPosition) {
    Restart();
    FPosition = 0;
  }
  // Skipped bytes pass through a scratch buffer of at most 64 KiB: from position 0 to offset
  // 200000 it reads 65536 three times, then 3392.
  std::vector<char> skipped(std::min<std::int64_t>(offset - FPosition, 1 << 16));
  while (FPosition < offset) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(offset - FPosition, std::ssize(skipped)));
    // The position can stop short of the offset without an error.
    if (Read(skipped.data(), want) < want) break;  // the source ends before the offset
  }
}

std::unique_ptr<TSourceStream> OpenSourceStream(const std::string& path) {
  const TSourceKind kind = SourceKindOf(path);
  // All streams on one pipe share the head that TPipeHead::Of returns for its path.
  if (kind == TSourceKind::Pipe) return std::make_unique<TPipeStream>(path, TPipeHead::Of(path));
  if (kind == TSourceKind::File) throw Error("Cannot open \"" + path + "\" as a stream: it is a plain file");
  return OpenDecoderStream(path, kind);
}

std::size_t ReadSourceHead(const std::string& path, char* buffer, std::size_t size) {
  // Pipes and compressed sources are read through a stream, so a compressed file's head is its
  // decompressed text.
  if (SourceKindOf(path) != TSourceKind::File) return OpenSourceStream(path)->Read(buffer, size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(CannotOpenText(path, errno));
  std::size_t done = 0;
  // A plain file is read directly; interrupted reads are retried, and end of file or a read error
  // ends the loop with the bytes read so far.
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done;
}

}  // namespace corvina
