#include "text/TextSample.h"

#include <algorithm>
#include <string_view>

#include "base/Errors.h"
#include "platform/Codec.h"
#include "text/BlockTextReader.h"
#include "text/SourceStream.h"

namespace corvina {

namespace {

// The first kSampleBytes of the file as they are, and whether the file goes on beyond them.
std::string RawHead(const std::string& path, bool& more) {
  std::string bytes(static_cast<std::size_t>(TTextSample::kSampleBytes) + 1, '\0');
  std::size_t got = 0;
  try {
    got = ReadSourceHead(path, bytes.data(), bytes.size());
  } catch (const Error&) {
    return {};  // the sample's reader says why
  }
  more = got > static_cast<std::size_t>(TTextSample::kSampleBytes);
  bytes.resize(std::min(got, static_cast<std::size_t>(TTextSample::kSampleBytes)));
  return bytes;
}

// Valid UTF-8 up to a sequence that the cut at the end of the sample may have split.
bool ReadsAsUtf8(std::string_view bytes, bool cut) {
  const std::size_t valid = TCodec::ValidUtf8Prefix(bytes);
  return valid == bytes.size() || (cut && bytes.size() - valid < 4);
}

bool HasMark(const std::string& charset) { return charset != "UTF-8"; }

// U+FFFD, or a control character other than tab, in decoded text.
bool HasBadCharacters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    if (c == 0xEF && text.substr(i, 3) == "\xEF\xBF\xBD") return true;
  }
  return false;
}

}  // namespace

TTextSample ReadTextSample(const std::string& path, const std::string& encodingName, std::int32_t startRow) {
  TTextSample sample;
  TBlockTextReader reader;
  reader.SetMaxInMemorySize(-1);  // the sample needs no copy of the whole file
  reader.SetMaxLineLength(static_cast<std::size_t>(TTextSample::kSampleBytes));
  reader.OpenFile(path);
  reader.SetEncoding(encodingName);
  reader.SetStart(0);
  sample.EncodingName = reader.EncodingName();
  std::string_view line;
  try {
    for (std::int32_t skipped = 1; skipped < startRow; ++skipped) {
      if (!reader.ReadLine(line)) {
        sample.ReachedEnd = true;
        return sample;
      }
    }
    const std::int64_t from = reader.Position();
    while (sample.Lines.size() < TTextSample::kSampleLines && reader.Position() - from < TTextSample::kSampleBytes) {
      if (!reader.ReadLine(line)) {
        sample.ReachedEnd = true;
        break;
      }
      sample.Lines.emplace_back(line);
      sample.Breaks.emplace_back(reader.LineBreak());
    }
  } catch (const Error& e) {
    // A line beyond the sample's size ends the sample; other errors are the caller's.
    if (std::string_view(e.what()).rfind("Line too long", 0) != 0) throw;
  }
  return sample;
}

std::string ProposeCharset(const std::string& path) {
  const std::string charset = TBlockTextReader::DetectCharset(path);
  if (HasMark(charset)) return charset;
  bool more = false;
  const std::string head = RawHead(path, more);
  return ReadsAsUtf8(head, more) ? charset : "Ansi";
}

std::string CharsetWarning(const std::string& path) {
  if (HasMark(TBlockTextReader::DetectCharset(path))) return {};
  bool more = false;
  const std::string head = RawHead(path, more);
  if (ReadsAsUtf8(head, more)) return {};
  const TCodec& codec = TCodec::Ansi();
  bool bad = false;
  // Under a single-byte code page, text in a double-byte one shows as runs of accented letters
  // where Western text has them one by one.
  std::size_t high = 0;
  std::size_t inRuns = 0;
  std::string decoded;
  std::size_t at = 0;
  while (at < head.size() && !bad) {
    std::size_t end = head.find('\n', at);
    if (end == std::string::npos) {
      if (more) break;  // cut by the sample's end
      end = head.size();
    }
    const std::string_view line(head.data() + at, end - at);
    at = end + 1;
    if (TCodec::IsValidUtf8(line)) continue;
    bad = HasBadCharacters(codec.DecodeLine(line, decoded));
    for (std::size_t i = 0; i < line.size();) {
      std::size_t run = 0;
      while (i + run < line.size() && static_cast<unsigned char>(line[i + run]) >= 0x80) ++run;
      high += run;
      if (run >= 2) inRuns += run;
      i += run == 0 ? 1 : run;
    }
  }
  if (!codec.IsMultiByte() && high >= 16 && inRuns * 10 >= high * 9) bad = true;
  if (!bad) return {};
  return "the text reads neither as UTF-8 nor as code page " + std::to_string(codec.CodePage()) +
         " without wrong characters: set the file's code page in config.ini, section \"Platform\", key "
         "\"AnsiCodePage\" (for example 936 for GBK, 54936 for GB18030, 932 for Shift-JIS, 20932 for EUC-JP, "
         "949 for Korean), and read it as \"Ansi\"";
}

}  // namespace corvina
