/*
 * Writes delimited text rows to a file. SetFileName fixes the path once, with time placeholders
 * expanded. The flat writer opens the file by creating its folders, moving any old file to ".bak"
 * and creating a new file exclusively. It collects encoded bytes in a pending buffer, writes them
 * once 64 KiB or more has gathered, and counts the bytes that reached the file so that a failed
 * flush can be cut back. TTxtWriter builds one line per record: NewRecord clears it, SetValue
 * appends delimited values, and Write ends the line and passes it on. BeforeWork must open the
 * file before any record, and AfterWork flushes and closes it.
 */
#include "engine/TxtWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/TextUtil.h"
#include "platform/Codec.h"

namespace corvina {

namespace {

// A whole line is appended before this check, so a flush may hold more than this many bytes.
constexpr std::size_t kFlushSize = 65536;

enum class TTextForm : std::uint8_t { Utf8, Utf16LE, Utf16BE };

struct TEncodingRule {
  TTextForm Form;
  std::string_view Mark;
};

// The checks run in order, so "ANSI" wins over the UTF-8 test. A name such as "UTF-16" matches
// none of them and gets UTF-16LE without a mark.
TEncodingRule RuleOf(const std::string& encoding) {
  if (encoding == "ANSI") return {TTextForm::Utf8, {}};
  if (encoding.find("UTF-8") != std::string::npos)
    return {TTextForm::Utf8, encoding == "UTF-8 + BOM" ? std::string_view("\xEF\xBB\xBF") : std::string_view()};
  if (encoding == "Unicode") return {TTextForm::Utf16LE, "\xFF\xFE"};
  if (encoding == "Unicode Big Endian") return {TTextForm::Utf16BE, "\xFE\xFF"};
  return {TTextForm::Utf16LE, {}};
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string Reason(int error) { return std::strerror(error); }

// Existing targets must be regular files; a symbolic link is never written through or moved.
void CheckRegularOrMissing(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, not its target. A missing path is accepted, and any other
  // failure raises.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    throw Error("Cannot write " + Quoted(path) + ": " + Reason(errno));
  }
  if (!S_ISREG(st.st_mode)) throw Error("Cannot write " + Quoted(path) + ": not a regular file");
}

std::string TwoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

// ---- TFileWriter

void TFileWriter::SetFileName(const std::string& fileName) {
  FFileNameAsGiven = fileName;
  // The time is read once here, so the path stays fixed for the whole run.
  FFilePath = ExpandPlaceholders(fileName, TClock::LocalNow());
}

std::string TFileWriter::ExpandPlaceholders(const std::string& fileName, const TLocalTime& now) {
  // Names without '#' are returned unchanged. Otherwise each '#' tries every placeholder in turn.
  // A month of 3 gives "03", and an unmatched "#x#" is copied as it stands.
  if (fileName.find('#') == std::string::npos) return fileName;
  const std::pair<std::string_view, std::string> rules[] = {
      {"#yyyy#", std::to_string(now.Year)}, {"#mm#", TwoDigits(now.Month)},  {"#dd#", TwoDigits(now.Day)},
      {"#hh#", TwoDigits(now.Hour)},        {"#mi#", TwoDigits(now.Minute)}, {"#ss#", TwoDigits(now.Second)}};
  std::string result;
  result.reserve(fileName.size());
  std::size_t i = 0;
  while (i < fileName.size()) {
    bool replaced = false;
    if (fileName[i] == '#') {
      for (const auto& [placeholder, value] : rules) {
        if (StartsWithTextAscii(std::string_view(fileName).substr(i), placeholder)) {
          result += value;
          i += placeholder.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) result += fileName[i++];
  }
  return result;
}

// ---- TFlatFileWriter

TFlatFileWriter::~TFlatFileWriter() {
  // Pending bytes are written without error checks, because a destructor must not throw.
  if (FFd < 0) return;
  // Not closed by AfterWork (an error is unwinding): keep what was written so far.
  if (!FPending.empty()) {
    const ssize_t ignored = ::write(FFd, FPending.data(), FPending.size());
    (void)ignored;
  }
  ::close(FFd);
}

void TFlatFileWriter::OpenStream() {
  // Closing first flushes and releases any file still open, so reopening leaks no descriptor.
  CloseStream();
  const std::string& path = FilePath();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw Error("Cannot create " + Quoted(folder.string()) + ": " + error.message());
  }
  CheckRegularOrMissing(path);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    const std::string backup = path + ".bak";
    // The backup path is checked as well, so a link or directory named ".bak" is never replaced.
    CheckRegularOrMissing(backup);
    // rename replaces an older backup in one step and moves a link itself, never its target.
    if (::rename(path.c_str(), backup.c_str()) != 0)
      throw Error("Cannot rename " + Quoted(path) + " to " + Quoted(backup) + ": " + Reason(errno));
  }
  // O_EXCL and O_NOFOLLOW make creation fail if anything, a link included, appeared at the path
  // after the rename.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw Error("Cannot create " + Quoted(path) + ": " + Reason(errno));
  FFd = fd;
  FWritten = 0;
  // The mark is queued as pending bytes, so it reaches the file with the first flush.
  FPending.assign(RuleOf(Encoding()).Mark);
}

void TFlatFileWriter::WriteText(std::string_view text) {
  const TEncodingRule rule = RuleOf(Encoding());
  if (rule.Form == TTextForm::Utf8) {
    FPending.append(text);
  } else {
    TCodec::AppendUtf16(text, rule.Form == TTextForm::Utf16BE, FPending);
  }
  if (FPending.size() >= kFlushSize) Flush();
}

void TFlatFileWriter::Flush() {
  // Does nothing when the file is closed or nothing is pending.
  if (FFd < 0 || FPending.empty()) return;
  try {
    WriteBytes(FPending);
  } catch (...) {
    // Part of the bytes may have reached the file: cut it back to the last whole flush and go on
    // writing from there, so no line is left half written.
    FPending.clear();
    // The file is cut back to the bytes of earlier whole flushes, and the pending lines are
    // dropped. The offset is reset so the next flush continues there.
    [[maybe_unused]] const int cut = ::ftruncate(FFd, FWritten);
    ::lseek(FFd, FWritten, SEEK_SET);
    throw;
  }
  // FWritten grows only after a flush has written every byte.
  FWritten += static_cast<std::int64_t>(FPending.size());
  FPending.clear();
}

void TFlatFileWriter::WriteBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes. The loop resumes after the written prefix and retries
    // on EINTR.
    const ssize_t n = ::write(FFd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error("Cannot write " + Quoted(FilePath()) + ": " + Reason(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TFlatFileWriter::CloseStream() {
  if (FFd < 0) return;
  const int fd = FFd;
  try {
    Flush();
  } catch (...) {
    FFd = -1;
    FPending.clear();
    ::close(fd);
    throw;
  }
  FFd = -1;
  // A failing close raises too, since written bytes may not have reached the disk.
  if (::close(fd) != 0) throw Error("Cannot write " + Quoted(FilePath()) + ": " + Reason(errno));
}

// ---- TTxtWriter

void TTxtWriter::BeforeWork() {
  OpenStream();
  if (!FWriteHeader) return;
  NewRecord();
  for (const std::string& name : FieldNames()) {
    // A delimiter goes before every value but the first.
    if (FValuesInLine++ > 0) FLine += FDelimiter;
    AppendQuoted(name);
  }
  Write();
}

void TTxtWriter::AfterWork() { CloseStream(); }

void TTxtWriter::NewRecord() {
  FLine.clear();
  FValuesInLine = 0;
}

void TTxtWriter::SetValue(std::int32_t i, std::string_view value) {
  if (FValuesInLine++ > 0) FLine += FDelimiter;
  const auto column = static_cast<std::size_t>(i);
  // A value goes unquoted only when QuoteAll is off and its column is flagged numeric; columns
  // beyond the flags are quoted.
  if (!FQuoteAll && column < FNumeric.size() && FNumeric[column]) {
    FLine += value;
  } else {
    AppendQuoted(value);
  }
}

// The quote is doubled whatever character it is: the reader undoes exactly that pairing.
void TTxtWriter::AppendQuoted(std::string_view value) {
  FLine += FQuote;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // The quote may be several characters. With quote ", the value a"b becomes "a""b". An empty
    // quote doubles nothing.
    if (!FQuote.empty() && value.compare(i, FQuote.size(), FQuote) == 0) {
      FLine += FQuote;
      FLine += FQuote;
      i += FQuote.size() - 1;
    } else if (FFlattenLineBreaks && c == '\r') {
      FLine += ' ';
    } else if (FFlattenLineBreaks && c == '\n') {
      continue;
    } else {
      FLine += c;
    }
  }
  FLine += FQuote;
}

void TTxtWriter::Write() {
  // The trailing delimiter, if set, comes before the CR LF that ends every line.
  if (FTrailingDelimiter) FLine += FDelimiter;
  FLine += "\r\n";
  WriteText(FLine);
}

}  // namespace corvina
