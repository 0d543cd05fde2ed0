/*
 * Reads workspace lists and checks the file name a session is saved under. A list's raw bytes are
 * first decoded to UTF-8 by DecodeListText, then SplitLines breaks them at CR, LF or CRLF. Save
 * runs CheckName first and writes the session only when the check is valid, and then only to the
 * completed name the check returns.
 */
#include "model/SessionFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "model/ConvertSession.h"
#include "platform/Codec.h"
#include "platform/Paths.h"

namespace corvina {

namespace {

// The text of a list file as UTF-8: byte-order marks honoured, other lines as the system's
// "Ansi" text (UTF-8 where valid, else the legacy code page).
std::string DecodeListText(const std::string& bytes) {
  std::string out;
  // The mark picks the byte order: FF FE is little-endian, and FE FF is big-endian, which is what
  // bytes[0] == '\xFE' passes on. The two mark bytes are skipped.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    TCodec::DecodeUtf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE', out);
    return out;
  }
  std::string_view text(bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // A file that is wholly valid UTF-8 is returned at once; otherwise each line is converted by the
  // Ansi codec on its own, and the '\n' separators are put back between lines.
  if (TCodec::IsValidUtf8(text)) return std::string(text);
  std::string decoded;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    out.append(TCodec::Ansi().DecodeLine(line, decoded));
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

// ---- TWorkspaceList ----

std::vector<std::string> TWorkspaceList::SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // A CRLF pair counts as one break, and a lone CR or LF also counts as one. For "a\r\nb\n",
    // start goes 0, 3, 5, giving "a" and "b"; no empty third line follows, because the loop stops
    // at the text's end.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> TWorkspaceList::ReadFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  // Tested after the copy, so both a failed open and a read error raise the message, with errno's
  // text as the reason.
  if (!in || in.bad()) {
    throw Error("Cannot read workspace file \"" + fileName + "\": " + std::strerror(errno));
  }
  return SplitLines(DecodeListText(bytes.str()));
}

// ---- TSessionSaver ----

TSessionNameCheck TSessionSaver::CheckName(const std::string& name) const {
  TSessionNameCheck check;
  std::string fileName = Trimmed(name);
  if (fileName.empty()) {
    check.Message = "Please choose/enter Sessoin file.";
    return check;
  }
  // Only a bare name is completed. For example, "my run" becomes "my_run" in the Corvina folder,
  // which ForceFolder creates first, and then gets the session's default extension.
  if (std::filesystem::path(fileName).parent_path().empty()) {
    for (char& c : fileName) c = c == ' ' ? '_' : c;
    const std::string folder = TPaths::DocumentsFolder() + "/" + kSessionFolder;
    TPaths::ForceFolder(folder);
    fileName = folder + "/" + fileName;
  }
  if (std::filesystem::path(fileName).extension().empty()) fileName += "." + FSession.DefaultExt();
  check.FileName = fileName;
  std::error_code ec;
  // An existing file is valid without being written. Only a new name is probed by creating it, and
  // that file stays behind even if no save follows.
  if (std::filesystem::exists(fileName, ec)) {
    check.Valid = true;
    return check;
  }
  std::ofstream probe(fileName, std::ios::binary);
  // The write is tried only after a successful open, so !probe catches a failed open and a failed
  // write alike.
  if (probe) probe << "\r\n";
  if (!probe) {
    check.Message =
        "Can not create Session file \"" + fileName + "\": " + std::strerror(errno) + ", please select another file.";
    return check;
  }
  check.Valid = true;
  return check;
}

TSessionNameCheck TSessionSaver::Save(const std::string& name) {
  TSessionNameCheck check = CheckName(name);
  if (check.Valid) FSession.SaveToFile(check.FileName);
  return check;
}

std::string TSessionSaver::DescriptionText() const {
  std::string text = FSession.DisplayName();
  // The search resumes at the replaced spot; the two blanks hold no CRLF, so the loop never
  // matches its own output.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.replace(at, 2, "  ");
  }
  return "Save Session (" + text + ")";
}

}  // namespace corvina
