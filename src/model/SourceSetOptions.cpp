/*
 * Implements the source sets. The base set holds one source options object and forwards saving,
 * loading, comparison, description and the savability check to it, raising when the factory never
 * supplied one. The one-item set also reads the sample after loading. The N-item set pairs the
 * source options with a choice object that lists the files, and before each item the choice object
 * repoints the source options at that file. Loading an N-item set reads the choice first, then the
 * source options only when the file has them, and always ends by preparing the first file.
 */
#include "model/SourceSetOptions.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/Errors.h"
#include "model/FolderChoiceOptions.h"
#include "model/SourceOptions.h"

namespace corvina {

namespace {

// Whether the session file holds the text anywhere (older N-to-N files have no column selection).
bool FileContains(const std::string& fileName, const std::string& text) {
  // A file that cannot be opened yields no bytes, so the text counts as absent.
  std::ifstream in(model_ini::FullPath(fileName), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.find(text) != std::string::npos;
}

}  // namespace

// ---- TSourceSetOptions ----

TSourceSetOptions::TSourceSetOptions(std::string sourceType) : FSourceType(std::move(sourceType)) {}
TSourceSetOptions::~TSourceSetOptions() = default;

void TSourceSetOptions::SetSourceOptions(std::unique_ptr<TSourceOptions> options) {
  FSourceOptions = std::move(options);
}

TSourceOptions& TSourceSetOptions::SourceOptions() const {
  // Every forwarding method below goes through here, so a set without source options raises on
  // first use.
  if (!FSourceOptions) throw Error(ClassName() + " has no source options for the source type \"" + FSourceType + "\"");
  return *FSourceOptions;
}

void TSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  SourceOptions().SaveToFile(fileName, section);
}

void TSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  SourceOptions().LoadFromFile(fileName, section);
}

bool TSourceSetOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceSetOptions*>(&other);
  // The source types are compared before either side's options are touched, so sets of different
  // types are unequal without raising.
  return o != nullptr && FSourceType == o->FSourceType && SourceOptions().IsSame(o->SourceOptions());
}

void TSourceSetOptions::Changed() { SourceOptions().Changed(); }

std::string TSourceSetOptions::Describe() const {
  return TDataConvertModel::Describe() + "\r\n" + SourceOptions().Describe();
}

void TSourceSetOptions::CheckSavable() const { SourceOptions().CheckSavable(); }

std::string TSourceSetOptions::Description() const { return SourceOptions().Description(); }

// ---- T1ItemSourceSetOptions ----

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceSetOptions::LoadFromFile(fileName, section);
  // The sample is read at once so the loaded source's columns are available without a separate
  // PrepareItem call.
  SourceOptions().ReadSample();
}

std::string T1ItemSourceSetOptions::ItemName(std::int32_t index) const {
  (void)index;
  // The index is ignored: the only item is the source itself.
  return SourceOptions().Description();
}

// ---- TNItemSourceSetOptions ----

TNItemSourceSetOptions::TNItemSourceSetOptions(const std::string& sourceType, const std::string& setType)
    : TSourceSetOptions(sourceType), FSetType(setType) {}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::SetSourceOptions(std::unique_ptr<TSourceOptions> options) {
  // The set type is stamped on the options before they are stored; a null pointer is stored as it
  // is.
  if (options) options->SetType = FSetType;
  TSourceSetOptions::SetSourceOptions(std::move(options));
}

void TNItemSourceSetOptions::SetChoiceOptions(std::unique_ptr<TSourceSetChoiceOptions> choice) {
  FChoiceOptions = std::move(choice);
}

TSourceSetChoiceOptions& TNItemSourceSetOptions::ChoiceOptions() const {
  if (!FChoiceOptions) {
    throw Error("TNItemSourceSetOptions has no choice options for the source type \"" + SourceType() + "\"");
  }
  return *FChoiceOptions;
}

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  ChoiceOptions().SaveToFile(fileName, section);
  SourceOptions().SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  ChoiceOptions().LoadFromFile(fileName, section);
  // Only the N-to-N case is probed, and the probe searches the whole file, not just this section;
  // when "MapColumns=" is absent, the source options keep the values they had.
  if (FSetType != kSetTypeNToN || FileContains(fileName, "MapColumns=")) {
    SourceOptions().LoadFromFile(fileName, section);
  }
  PrepareFirstSource();
}

void TNItemSourceSetOptions::PrepareFirstSource() {
  // Only file sources are repointed; other source types read their sample from wherever they
  // already point.
  auto* fileSource = dynamic_cast<TFileSourceOptions*>(&SourceOptions());
  const std::string first = ChoiceOptions().FirstFile();
  if (fileSource != nullptr) {
    auto* folder = dynamic_cast<TFolderChoiceOptions*>(&ChoiceOptions());
    if (folder != nullptr) {
      fileSource->FileNameAsColumn = folder->FileNameAsColumn;
      fileSource->WithoutFileExt = folder->WithoutFileExt;
    }
    // A folder choice names files relative to its folder, so the name is made absolute; other
    // choices give the name as it is.
    fileSource->SetFile(folder != nullptr ? folder->AbsoluteName(first) : first);
  }
  SourceOptions().ReadSample();
}

bool TNItemSourceSetOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
  // The base IsSame then checks the source type and the source options.
  return o != nullptr && FSetType == o->FSetType && ChoiceOptions().IsSame(o->ChoiceOptions()) &&
         TSourceSetOptions::IsSame(other);
}

void TNItemSourceSetOptions::CheckSavable() const {
  ChoiceOptions().CheckSavable();
  TSourceSetOptions::CheckSavable();
}

std::int32_t TNItemSourceSetOptions::ItemCount() const { return ChoiceOptions().FileCount(); }

std::string TNItemSourceSetOptions::ItemName(std::int32_t index) const { return ChoiceOptions().ItemName(index); }

std::string TNItemSourceSetOptions::ItemLocation(std::int32_t index) const {
  const auto* folder = dynamic_cast<const TFolderChoiceOptions*>(&ChoiceOptions());
  // The path is resolved as in PrepareFirstSource, without preparing the item.
  return folder != nullptr ? folder->AbsoluteName(ItemName(index)) : ItemName(index);
}

void TNItemSourceSetOptions::PrepareItem(std::int32_t index) {
  ChoiceOptions().PrepareSource(SourceOptions(), index);
  // The selection is cleared only in N-to-N sets, after the choice has repointed the source, and
  // before the sample is read.
  if (FSetType == kSetTypeNToN) SourceOptions().ClearSelectionUnlessMapped();
  SourceOptions().ReadSample();
}

void TNItemSourceSetOptions::Rescan() { ChoiceOptions().Scan(); }

void TNItemSourceSetOptions::ItemsSucceeded(const std::vector<std::string>& sources) {
  ChoiceOptions().MoveDoneFiles(sources);
}

std::string TNItemSourceSetOptions::Description() const { return ChoiceOptions().Description(); }

}  // namespace corvina
