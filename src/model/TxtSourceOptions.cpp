/*
 * Ties a text source together. It combines the base file-source options, a file choice used only
 * by one-to-one imports, and the parse settings, and it saves and loads all three in that order
 * into one section. For a one-to-one import the file comes from the file choice, otherwise from
 * the base SourceFile. ConfigureReader copies that file name into the parse settings and applies
 * them to the reader made by the base, which must be a text reader.
 */
#include "model/TxtSourceOptions.h"

#include "base/Errors.h"
#include "platform/IniFile.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

// The current and older key names of the chosen file. Only the current one is written.
constexpr const char* kSourceFileKey = "SourceFile";
constexpr const char* kDataFileKey = "DataFile";

}  // namespace

// ---- TTxtFileChoiceOptions ----

void TTxtFileChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  model_ini::WriteText(ini, section, kSourceFileKey, SourceFile);
}

void TTxtFileChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  SourceFile = model_ini::ReadText(ini, section, kSourceFileKey, kDataFileKey);
}

bool TTxtFileChoiceOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTxtFileChoiceOptions*>(&other);
  return o != nullptr && SourceFile == o->SourceFile;
}

// ---- TTxtSourceOptions ----

TTxtSourceOptions::TTxtSourceOptions() = default;

TTxtSourceOptions::~TTxtSourceOptions() = default;

// A folder import has no file choice to save, because its file lives in the base options.
void TTxtSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TFileSourceOptions::SaveToFile(fileName, section);
  if (IsOneToOne()) FFileChoice.SaveToFile(fileName, section);
  FParseOptions.SaveToFile(fileName, section);
}

void TTxtSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  // IsOneToOne is checked only after the base options are loaded, and it decides whether the file
  // choice is read.
  TFileSourceOptions::LoadFromFile(fileName, section);
  if (IsOneToOne()) FFileChoice.LoadFromFile(fileName, section);
  FParseOptions.LoadFromFile(fileName, section);
  // SourceName follows GetFile, so a one-to-one import takes it from the file choice.
  SourceName = NameOfFile(GetFile());
}

bool TTxtSourceOptions::IsSame(const TDataConvertModel& other) const {
  if (!TFileSourceOptions::IsSame(other)) return false;
  const auto* o = dynamic_cast<const TTxtSourceOptions*>(&other);
  if (o == nullptr || !FParseOptions.IsSame(o->FParseOptions)) return false;
  return IsOneToOne() || FFileChoice.IsSame(o->FFileChoice);
}

// Each call makes a new, unconfigured text reader owned by the caller. ConfigureReader fills it in
// later.
std::unique_ptr<TDataReader> TTxtSourceOptions::CreateReader() { return std::make_unique<TTxtReader>(); }

// The base is configured first. Any reader that is not a TTxtReader stops here with an Error that
// names its class.
void TTxtSourceOptions::ConfigureReader() {
  TFileSourceOptions::ConfigureReader();
  auto* reader = dynamic_cast<TTxtReader*>(&Reader());
  if (reader == nullptr) throw Error("TTxtSourceOptions needs a text reader, not " + Reader().ClassName());
  // This makes the reader open the file GetFile chooses, not the name that was loaded with the
  // parse settings.
  FParseOptions.FileName = GetFile();
  FParseOptions.ApplyToReader(*reader);
}

std::string TTxtSourceOptions::Description() const {
  // A folder import shows its own SourceFile. A one-to-one import shows SourceUrl when one is set,
  // else the chosen file.
  if (!IsOneToOne()) return SourceFile;
  return SourceUrl.empty() ? FFileChoice.SourceFile : SourceUrl;
}

std::string TTxtSourceOptions::GetFile() const { return IsOneToOne() ? FFileChoice.SourceFile : SourceFile; }

// Keeps all three copies of the name in step: the base one, the file choice (one-to-one only) and
// the parse settings.
void TTxtSourceOptions::SetFile(const std::string& fileName) {
  TFileSourceOptions::SetFile(fileName);
  if (IsOneToOne()) FFileChoice.SourceFile = fileName;
  FParseOptions.FileName = fileName;
}

}  // namespace corvina
