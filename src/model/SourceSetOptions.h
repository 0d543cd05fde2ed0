#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/DataConvertModel.h"

namespace corvina {

class TSourceOptions;
class TSourceSetChoiceOptions;

// The items a session reads: one source options object for the source type, made current for
// each item in turn. The session object factory gives the set its source options.
class TSourceSetOptions : public TDataConvertModel {
 public:
  explicit TSourceSetOptions(std::string sourceType);
  ~TSourceSetOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Changed() override;
  std::string Describe() const override;
  void CheckSavable() const override;
  std::string ClassName() const override { return "TSourceSetOptions"; }

  virtual std::int32_t ItemCount() const = 0;
  virtual std::string ItemName(std::int32_t index) const = 0;
  // Where item `index` lives (its URL or file path), known before the item is prepared, so that
  // an item that cannot be prepared is still reported by its file.
  virtual std::string ItemLocation(std::int32_t index) const { return ItemName(index); }
  // Makes item `index` the current source.
  virtual void PrepareItem(std::int32_t index) = 0;
  virtual void Rescan() {}
  // The sources (their paths) whose import ended as "Success".
  virtual void ItemsSucceeded(const std::vector<std::string>& sources) { (void)sources; }
  virtual std::string Description() const;

  const std::string& SourceType() const { return FSourceType; }
  virtual void SetSourceOptions(std::unique_ptr<TSourceOptions> options);
  bool HasSourceOptions() const { return FSourceOptions != nullptr; }
  // Raises when the factory has not given the set its source options.
  TSourceOptions& SourceOptions() const;

 private:
  std::string FSourceType;
  std::unique_ptr<TSourceOptions> FSourceOptions;
};

// One source, one item.
class T1ItemSourceSetOptions final : public TSourceSetOptions {
 public:
  explicit T1ItemSourceSetOptions(const std::string& sourceType) : TSourceSetOptions(sourceType) {}
  std::string ClassName() const override { return "T1ItemSourceSetOptions"; }

  // Loads the source options, then reads their sample.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  std::int32_t ItemCount() const override { return 1; }
  std::string ItemName(std::int32_t index) const override;
  void PrepareItem(std::int32_t index) override { (void)index; }
};

// A folder of sources: the choice object lists them, the one source options read each in turn.
class TNItemSourceSetOptions final : public TSourceSetOptions {
 public:
  // The base source type ("Txt") and the set type ("SetTypeNTo1" or "SetTypeNToN").
  TNItemSourceSetOptions(const std::string& sourceType, const std::string& setType);
  ~TNItemSourceSetOptions() override;
  std::string ClassName() const override { return "TNItemSourceSetOptions"; }

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void CheckSavable() const override;

  std::int32_t ItemCount() const override;
  std::string ItemName(std::int32_t index) const override;
  std::string ItemLocation(std::int32_t index) const override;
  void PrepareItem(std::int32_t index) override;
  void Rescan() override;
  // Points the source options at the first file of the chosen set and reads its sample, so that
  // its columns stand for the whole set.
  void PrepareFirstSource();
  void ItemsSucceeded(const std::vector<std::string>& sources) override;
  std::string Description() const override;

  void SetSourceOptions(std::unique_ptr<TSourceOptions> options) override;
  void SetChoiceOptions(std::unique_ptr<TSourceSetChoiceOptions> choice);
  // Raises when the factory has not given the set its choice object.
  TSourceSetChoiceOptions& ChoiceOptions() const;
  const std::string& SetType() const { return FSetType; }

 private:
  std::string FSetType;
  std::unique_ptr<TSourceSetChoiceOptions> FChoiceOptions;
};

}  // namespace corvina
