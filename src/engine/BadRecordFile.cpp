#include "engine/BadRecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>

#include "base/Log.h"
#include "engine/DataReader.h"
#include "engine/TxtWriter.h"
#include "platform/Paths.h"

namespace corvina {

namespace {

constexpr char kEncoding[] = "UTF-8 + BOM";

TLogger& Global() { return TLog::GetGlobal(); }

// Can the file be written where it is? An existing file is opened for appending (never through
// a link); a missing one is created and removed again, so nothing is left behind by the test.
bool CanWrite(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(path.c_str());
  return true;
}

}  // namespace

TBadFileCreator::TBadFileCreator() : FWriter(std::make_unique<TTxtWriter>()) { FWriter->SetEncoding(kEncoding); }

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::SetReader(TDataReader& reader) {
  FReader = &reader;
  FFileName = reader.BadFileName();
  FWriter->SetDelimiter(reader.SourceDelimiter());
  FWriter->SetQuote(reader.SourceQuote());
  FWriter->SetWriteHeader(reader.HasHeader());
  FColumnCount = reader.ColumnCount();
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(FColumnCount));
  for (std::int32_t i = 0; i < FColumnCount; ++i) names.push_back(reader.ColumnName(i));
  FWriter->SetTypeNames(names);
  FWriter->SetFieldNames(std::move(names));
}

void TBadFileCreator::StartCreate() {
  FHasRows = false;
  FOpenFailed = false;
  FLostRows = 0;
  FLostReason.clear();
}

bool TBadFileCreator::WriteCurrentRow() {
  if (FReader == nullptr) return false;
  try {
    FRow.resize(static_cast<std::size_t>(FColumnCount));
    for (std::int32_t i = 0; i < FColumnCount; ++i) FRow[static_cast<std::size_t>(i)] = FReader->ColumnValue(i);
  } catch (const std::exception& e) {
    return Lose("Write bad file error: ", e.what());
  }
  return WriteRow(FRow);
}

bool TBadFileCreator::AppendRow(const std::vector<std::string>& values) { return WriteRow(values); }

bool TBadFileCreator::WriteRow(const std::vector<std::string>& values) {
  if (!FIsOpen && !Open()) return Lose({}, FLostReason);
  try {
    FWriter->NewRecord();
    for (std::size_t i = 0; i < values.size(); ++i) FWriter->SetValue(static_cast<std::int32_t>(i), values[i]);
    FWriter->Write();
    FWriter->Flush();  // a rejected row is on disk before the run goes on
    FHasRows = true;
    return true;
  } catch (const std::exception& e) {
    return Lose("Write bad file error: ", e.what());
  }
}

bool TBadFileCreator::Lose(const std::string& context, const std::string& reason) {
  if (!context.empty()) Global().Debug(context + reason);
  FLostReason = reason;
  ++FLostRows;
  return false;
}

std::string TBadFileCreator::LostRowsText() const {
  return std::to_string(FLostRows) + (FLostRows == 1 ? " rejected row is" : " rejected rows are") +
         " missing from the bad-record file \"" + FFileName + "\": " + FLostReason;
}

bool TBadFileCreator::Open() {
  FHasRows = false;
  if (FOpenFailed) return false;
  try {
    CheckLocation();
    FWriter->SetFileName(FFileName);
    FWriter->BeforeWork();
    FIsOpen = true;
    return true;
  } catch (const std::exception& e) {
    Global().Debug(std::string("Create bad file error: ") + e.what());
    FOpenFailed = true;
    FLostReason = e.what();
    return false;
  }
}

// A source folder that cannot be written sends the file to the "Corvina" folder of the
// user's documents.
void TBadFileCreator::CheckLocation() {
  if (CanWrite(FFileName)) return;
  FFileName = TPaths::DocumentsFolder() + "/Corvina/" + std::filesystem::path(FFileName).filename().string();
}

void TBadFileCreator::EndCreate() {
  if (FIsOpen) {
    FIsOpen = false;
    try {
      FWriter->AfterWork();
    } catch (const std::exception& e) {
      Global().Debug(std::string("Close bad file error: ") + e.what());
    }
  }
  if (FHasRows || FFileName.empty()) return;
  // Nothing rejected in this run: a file left by an earlier run goes (only a regular file).
  struct stat st {};
  if (::lstat(FFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(FFileName.c_str());
}

}  // namespace corvina
