#pragma once

#include <cstdint>
#include <string>

#include "model/DataConvertModel.h"

namespace corvina {

class TDestSetOptions;
class TSourceSetOptions;

// Pairs the items of the source set with the destination and selects the current item of a run.
class TItemMapOptions : public TDataConvertModel {
 public:
  // The maps of this product save nothing and always compare the same.
  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TItemMapOptions"; }

  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { FSourceSet = sourceSet; }  // borrowed
  virtual void SetDestSet(TDestSetOptions* destSet) { FDestSet = destSet; }            // borrowed
  virtual std::int32_t ItemCount() const;
  virtual void SelectItem(std::int32_t index) = 0;
  virtual void AfterItem(std::int32_t index) { (void)index; }

  TSourceSetOptions* SourceSet() const { return FSourceSet; }
  TDestSetOptions* DestSet() const { return FDestSet; }

 private:
  TSourceSetOptions* FSourceSet = nullptr;  // borrowed
  TDestSetOptions* FDestSet = nullptr;      // borrowed
};

// One source into one table: the single source is always current.
class T1To1ItemMapOptions final : public TItemMapOptions {
 public:
  std::string ClassName() const override { return "T1To1ItemMapOptions"; }
  void SelectItem(std::int32_t index) override { (void)index; }
};

// Many sources into one table: source `index` becomes current and the destination learns
// whether this is the first and the last item of the run.
class TNTo1ItemMapOptions final : public TItemMapOptions {
 public:
  std::string ClassName() const override { return "TNTo1ItemMapOptions"; }
  void SelectItem(std::int32_t index) override;
};

}  // namespace corvina
