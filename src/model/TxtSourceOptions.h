#pragma once

#include <memory>
#include <string>

#include "model/SourceOptions.h"
#include "model/TxtParseOptions.h"

namespace corvina {

// The file chosen on the wizard's first page of a one-file import.
class TTxtFileChoiceOptions final : public TDataConvertModel {
 public:
  std::string SourceFile;

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TTxtFileChoiceOptions"; }
};

// A delimited text file as the source: the file choice, the parse settings and the text reader.
class TTxtSourceOptions final : public TFileSourceOptions {
 public:
  TTxtSourceOptions();
  ~TTxtSourceOptions() override;
  std::string ClassName() const override { return "TTxtSourceOptions"; }

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;

  std::unique_ptr<TDataReader> CreateReader() override;
  void ConfigureReader() override;
  std::string Description() const override;
  // A one-file import reads the file of its file choice; a folder import its own file.
  std::string GetFile() const override;
  void SetFile(const std::string& fileName) override;

  TTxtFileChoiceOptions& FileChoice() { return FFileChoice; }
  const TTxtFileChoiceOptions& FileChoice() const { return FFileChoice; }
  TTxtParseOptions& ParseOptions() { return FParseOptions; }
  const TTxtParseOptions& ParseOptions() const { return FParseOptions; }

 private:
  bool IsOneToOne() const { return SetType == kSetType1To1; }

  TTxtFileChoiceOptions FFileChoice;
  TTxtParseOptions FParseOptions;
};

}  // namespace corvina
