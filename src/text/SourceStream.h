#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace corvina {

// How the bytes of a text source are come by.
enum class TSourceKind : std::uint8_t { File, Pipe, Gzip, Zstd, Bzip2, Xz };

// "-" is standard input; a named pipe (any existing path that is neither a regular file nor a
// folder) is read the same way; a name ending in ".gz", ".zst", ".bz2" or ".xz" is read through
// its decompressor; anything else is a plain file.
TSourceKind SourceKindOf(const std::string& path);
// Standard input or a named pipe: read once, front to back.
bool IsPipeSource(const std::string& path);
// Only a plain file's size and line count are known before it is read.
bool SourceSizeIsKnown(const std::string& path);
// "-" or a path that exists and is not a folder.
bool SourceExists(const std::string& path);
// The path without its compressor's suffix ("a.csv.gz" gives "a.csv").
std::string WithoutCompressionSuffix(const std::string& path);
// "standard input" for "-", else the path.
std::string SourceDisplayName(const std::string& path);

// The bytes of a source that is not read by offset: standard input, a named pipe, or the output
// of a decompressor. Positions count the bytes handed out (after decompression).
class TSourceStream {
 public:
  explicit TSourceStream(std::string path) : FPath(std::move(path)) {}
  virtual ~TSourceStream() = default;
  TSourceStream(const TSourceStream&) = delete;
  TSourceStream& operator=(const TSourceStream&) = delete;

  // Up to size bytes; fewer only at the end of the source. Raises an ItemError "Cannot read
  // \"<name>\": <reason>", for a compressed file with the decompressor's reason.
  std::size_t Read(char* buffer, std::size_t size);
  // Whether reading can go on at the offset (forward by reading on, back by starting again).
  virtual bool CanSeek(std::int64_t offset) const {
    (void)offset;
    return true;
  }
  // Raises when CanSeek is false.
  void Seek(std::int64_t offset);
  std::int64_t Position() const { return FPosition; }
  const std::string& Path() const { return FPath; }

 protected:
  // Some bytes, none only at the end.
  virtual std::size_t ReadSome(char* buffer, std::size_t size) = 0;
  // Reading goes on from byte 0 again.
  virtual void Restart() = 0;
  // Why reading cannot go on at the offset.
  virtual std::string SeekRefusal(std::int64_t offset) const;

 private:
  std::string FPath;
  std::int64_t FPosition = 0;
};

// The stream of a source that is not a plain file. Raises "Cannot open \"<name>\": <reason>".
// Standard input and each named pipe are opened once per process; the first bytes read from them
// (a sample's worth and more) are kept, so that detection and the load that follows read the same
// bytes.
std::unique_ptr<TSourceStream> OpenSourceStream(const std::string& path);
// A stream of a compressed file (kind Gzip, Zstd, Bzip2 or Xz); in SourceDecoders.cpp.
std::unique_ptr<TSourceStream> OpenDecoderStream(const std::string& path, TSourceKind kind);

// The first bytes of any source, up to size. Raises the stream's errors.
std::size_t ReadSourceHead(const std::string& path, char* buffer, std::size_t size);

}  // namespace corvina
