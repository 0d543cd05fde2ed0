// The compressed sources: each is decompressed as it is read, straight into the reader's block,
// without a copy of the whole text anywhere.
#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "base/Errors.h"
#include "text/SourceStream.h"

namespace corvina {

namespace {

// The file's bytes in chunks, handed to a decompressor; a file of several compressed streams one
// after another (as `cat a.gz b.gz` makes) reads as their texts one after another.
class TDecoderStream : public TSourceStream {
 public:
  // Compressed bytes are read in chunks of 256 KiB.
  static constexpr std::size_t kInputSize = 256u << 10;

  // A failed open throws a plain Error; the sequential-read hint's result is not checked.
  TDecoderStream(const std::string& path, const char* codec) : TSourceStream(path), FCodec(codec), FIn(kInputSize) {
    FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) throw Error("Cannot open \"" + path + "\": " + std::strerror(errno));
    ::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~TDecoderStream() override { ::close(FFd); }

 protected:
  // What one Decode call did: input bytes taken, text bytes written, and whether a compressed
  // stream ended.
  struct TStep {
    std::size_t Consumed = 0;
    std::size_t Produced = 0;
    bool StreamEnd = false;  // one compressed stream ended
  };
  // Decompresses from in into out; `finish`: no more input follows.
  virtual TStep Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize, bool finish) = 0;
  // Ready for the next compressed stream.
  virtual void ResetDecoder() = 0;

  // An item error: no row is at fault, and reading cannot go on.
  [[noreturn]] void Fail(const std::string& reason) const {
    throw ItemError("Cannot read \"" + Path() + "\": " + FCodec + ": " + reason);
  }

  // Refills the input when it runs out, then decodes into the caller's buffer and returns as soon
  // as any text comes out. End of text (0) is reported only when the file ends exactly between
  // streams; an empty file therefore reads as empty text, because FBetweenStreams starts true.
  std::size_t ReadSome(char* buffer, std::size_t size) override {
    for (;;) {
      if (FInPos == FInEnd && !FInputEnded) FillInput();
      if (FInPos == FInEnd && FInputEnded && FBetweenStreams) return 0;
      const TStep step = Decode(FIn.data() + FInPos, FInEnd - FInPos, buffer, size, FInputEnded);
      FInPos += step.Consumed;
      // Any progress means the decoder is inside a stream, so reaching the end of input now counts
      // as cut short.
      if (step.Consumed > 0 || step.Produced > 0) FBetweenStreams = false;
      if (step.StreamEnd) {
        // The decoder is reset for a following concatenated stream before the loop goes on.
        ResetDecoder();
        FBetweenStreams = true;
      }
      if (step.Produced > 0) return step.Produced;
      // No text yet but progress made: decode again, refilling the input if it is used up.
      if (step.StreamEnd || step.Consumed > 0) continue;
      // Neither input taken nor text given: the compressed data stops in the middle of a stream.
      if (FInputEnded) Fail("the compressed data ends early (is the file cut short?)");
      if (FInPos < FInEnd) Fail("the compressed data cannot be read on");
    }
  }

  // Rereading starts from byte 0 of the file with an empty input buffer and a fresh decoder.
  void Restart() override {
    if (::lseek(FFd, 0, SEEK_SET) < 0) Fail(std::strerror(errno));
    FInPos = FInEnd = 0;
    FInputEnded = false;
    FBetweenStreams = true;
    ResetDecoder();
  }

 private:
  // Reads interrupted by a signal are retried; a read of 0 bytes marks the end of input.
  void FillInput() {
    ssize_t n;
    do {
      n = ::read(FFd, FIn.data(), FIn.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) Fail(std::strerror(errno));
    FInPos = 0;
    FInEnd = static_cast<std::size_t>(n);
    FInputEnded = n == 0;
  }

  std::string FCodec;
  int FFd = -1;
  std::vector<char> FIn;
  std::size_t FInPos = 0;
  std::size_t FInEnd = 0;
  bool FInputEnded = false;
  bool FBetweenStreams = true;
};

// zlib and bzip2 take unsigned counts; larger buffers are offered UINT_MAX bytes at a time, and
// later calls take the rest.
unsigned Clamped(std::size_t size) { return static_cast<unsigned>(std::min<std::size_t>(size, UINT_MAX)); }

class TGzipStream final : public TDecoderStream {
 public:
  explicit TGzipStream(const std::string& path) : TDecoderStream(path, "gzip") {
    // 15 + 32: a gzip or zlib header, found by the decompressor.
    if (inflateInit2(&FZ, 15 + 32) != Z_OK) Fail("zlib cannot start");
  }
  ~TGzipStream() override { inflateEnd(&FZ); }

 protected:
  // The finish flag is not used. Z_BUF_ERROR only means no progress was possible on this call, and
  // ReadSome judges that from the zero counts.
  TStep Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize, bool) override {
    FZ.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    FZ.avail_in = Clamped(inSize);
    FZ.next_out = reinterpret_cast<Bytef*>(out);
    FZ.avail_out = Clamped(outSize);
    const unsigned inBefore = FZ.avail_in;
    const unsigned outBefore = FZ.avail_out;
    const int rc = inflate(&FZ, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
      Fail(FZ.msg != nullptr ? FZ.msg : "zlib error " + std::to_string(rc));
    return {inBefore - FZ.avail_in, outBefore - FZ.avail_out, rc == Z_STREAM_END};
  }
  void ResetDecoder() override { inflateReset(&FZ); }

 private:
  z_stream FZ{};
};

class TZstdStream final : public TDecoderStream {
 public:
  explicit TZstdStream(const std::string& path) : TDecoderStream(path, "zstd"), FCtx(ZSTD_createDCtx()) {
    if (FCtx == nullptr) Fail("the decompressor cannot start");
  }
  ~TZstdStream() override { ZSTD_freeDCtx(FCtx); }

 protected:
  // A return of 0 from ZSTD_decompressStream means a frame has been fully decoded and flushed,
  // which is taken as the end of one stream.
  TStep Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize, bool) override {
    ZSTD_inBuffer input{in, inSize, 0};
    ZSTD_outBuffer output{out, outSize, 0};
    const std::size_t rc = ZSTD_decompressStream(FCtx, &output, &input);
    if (ZSTD_isError(rc)) Fail(ZSTD_getErrorName(rc));
    return {input.pos, output.pos, rc == 0};
  }
  // Only the session is reset, so the context's parameters stay.
  void ResetDecoder() override { ZSTD_DCtx_reset(FCtx, ZSTD_reset_session_only); }

 private:
  ZSTD_DCtx* FCtx;
};

std::string Bzip2ErrorText(int rc) {
  switch (rc) {
    case BZ_DATA_ERROR:
      return "the compressed data is damaged";
    case BZ_DATA_ERROR_MAGIC:
      return "not bzip2 data";
    case BZ_MEM_ERROR:
      return "out of memory";
    default:
      return "bzip2 error " + std::to_string(rc);
  }
}

class TBzip2Stream final : public TDecoderStream {
 public:
  explicit TBzip2Stream(const std::string& path) : TDecoderStream(path, "bzip2") { Start(); }
  ~TBzip2Stream() override { BZ2_bzDecompressEnd(&FBz); }

 protected:
  TStep Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize, bool) override {
    FBz.next_in = const_cast<char*>(in);
    FBz.avail_in = Clamped(inSize);
    FBz.next_out = out;
    FBz.avail_out = Clamped(outSize);
    const unsigned inBefore = FBz.avail_in;
    const unsigned outBefore = FBz.avail_out;
    const int rc = BZ2_bzDecompress(&FBz);
    if (rc != BZ_OK && rc != BZ_STREAM_END) Fail(Bzip2ErrorText(rc));
    return {inBefore - FBz.avail_in, outBefore - FBz.avail_out, rc == BZ_STREAM_END};
  }
  // bzip2 offers no reset, so the decoder is ended and started again.
  void ResetDecoder() override {
    BZ2_bzDecompressEnd(&FBz);
    Start();
  }

 private:
  void Start() {
    FBz = bz_stream{};
    // No verbose output, and the normal (not small-memory) decoding mode.
    const int rc = BZ2_bzDecompressInit(&FBz, 0, 0);
    if (rc != BZ_OK) Fail(Bzip2ErrorText(rc));
  }

  bz_stream FBz{};
};

std::string XzErrorText(lzma_ret rc) {
  switch (rc) {
    case LZMA_FORMAT_ERROR:
      return "not xz data";
    case LZMA_DATA_ERROR:
      return "the compressed data is damaged";
    case LZMA_OPTIONS_ERROR:
      return "the file uses options this decompressor does not support";
    case LZMA_MEM_ERROR:
      return "out of memory";
    default:
      return "xz error " + std::to_string(static_cast<int>(rc));
  }
}

class TXzStream final : public TDecoderStream {
 public:
  explicit TXzStream(const std::string& path) : TDecoderStream(path, "xz") { Start(); }
  ~TXzStream() override { lzma_end(&FX); }

 protected:
  // LZMA_FINISH is passed once the file's input has ended, since with concatenated streams the
  // decoder can only report the end then.
  TStep Decode(const char* in, std::size_t inSize, char* out, std::size_t outSize, bool finish) override {
    FX.next_in = reinterpret_cast<const std::uint8_t*>(in);
    FX.avail_in = inSize;
    FX.next_out = reinterpret_cast<std::uint8_t*>(out);
    FX.avail_out = outSize;
    const lzma_ret rc = lzma_code(&FX, finish ? LZMA_FINISH : LZMA_RUN);
    // LZMA_BUF_ERROR means no progress on this call and is left to ReadSome to judge.
    if (rc != LZMA_OK && rc != LZMA_STREAM_END && rc != LZMA_BUF_ERROR) Fail(XzErrorText(rc));
    return {inSize - FX.avail_in, outSize - FX.avail_out, rc == LZMA_STREAM_END};
  }
  void ResetDecoder() override {
    lzma_end(&FX);
    Start();
  }

 private:
  void Start() {
    FX = LZMA_STREAM_INIT;
    // Concatenated .xz streams read as one; the end is known only with LZMA_FINISH.
    const lzma_ret rc = lzma_stream_decoder(&FX, UINT64_MAX, LZMA_CONCATENATED);
    if (rc != LZMA_OK) Fail(XzErrorText(rc));
  }

  lzma_stream FX = LZMA_STREAM_INIT;
};

}  // namespace

std::unique_ptr<TSourceStream> OpenDecoderStream(const std::string& path, TSourceKind kind) {
  switch (kind) {
    case TSourceKind::Gzip:
      return std::make_unique<TGzipStream>(path);
    case TSourceKind::Zstd:
      return std::make_unique<TZstdStream>(path);
    case TSourceKind::Bzip2:
      return std::make_unique<TBzip2Stream>(path);
    case TSourceKind::Xz:
      return std::make_unique<TXzStream>(path);
    // Plain files and pipes have no decoder and throw.
    default:
      throw Error("\"" + path + "\" is not a compressed file");
  }
}

}  // namespace corvina
