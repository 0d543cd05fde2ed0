#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/DataConvertModel.h"
#include "tables/NameMap.h"

namespace corvina {

class TDataWriter;
class TDBObjectFactory;

// Where and how rows are loaded: the mapped destination fields with their date formats and NULL
// texts, and the writer chosen before a run.
class TDestOptions : public TDataConvertModel {
 public:
  TDestOptions();
  ~TDestOptions() override;
  std::string ClassName() const override { return "TDestOptions"; }

  virtual void CreateWriters() {}
  virtual void FreeWriters() { FDataWriter = nullptr; }
  virtual void ChooseWriter() = 0;
  // Whether RefreshAfterNTo1First is wanted after the first item of an N-to-1 run.
  virtual bool WantsRefreshAfterNTo1First() const { return false; }
  virtual void RefreshAfterNTo1First(const std::vector<std::string>& sourceColumnNames) { (void)sourceColumnNames; }
  virtual bool TransfersData() const { return true; }
  virtual std::string Title() const { return {}; }
  virtual std::string ItemName() const { return {}; }
  virtual void UseAllFields() {}
  // Before an item is loaded (in an N-to-1 run for the first item only): the description is
  // brought up to date and the writer chosen.
  virtual void PrepareConvert();
  // The destination in one line for the session's description; empty when none is chosen.
  virtual std::string Description() const { return ItemName(); }
  // The destination database (borrowed), for options that write into one.
  virtual void SetDestFactory(TDBObjectFactory* factory) { (void)factory; }

  TDataWriter* DataWriter() const { return FDataWriter; }

  // The marks of an N-to-1 run (set by the item map for the item about to run).
  void MarkNTo1Item(bool first, bool last);
  bool IsNTo1Part() const { return FIsNTo1Part; }
  bool IsFirstItem() const { return FIsFirstItem; }
  bool IsLastItem() const { return FIsLastItem; }

  std::vector<std::string> MappedFields;  // write order
  TNameMap<std::string> DateFormats;      // only fields given a format
  TNameMap<std::string> NullIfValues;     // only fields given a NULL text

 protected:
  void SetDataWriter(TDataWriter* writer) { FDataWriter = writer; }  // owned by the subclass

 private:
  TDataWriter* FDataWriter = nullptr;
  bool FIsNTo1Part = false;
  bool FIsFirstItem = false;
  bool FIsLastItem = false;
};

// The destinations of a session: the destination kind word and the options the session object
// factory made for it.
class TDestSetOptions : public TDataConvertModel {
 public:
  explicit TDestSetOptions(std::string destType);
  ~TDestSetOptions() override;
  std::string ClassName() const override { return "TDestSetOptions"; }

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  // Loads the destination options, then brings them up to date (Changed).
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Changed() override;
  std::string Describe() const override;
  void CheckSavable() const override;
  virtual std::string Description() const;

  const std::string& DestType() const { return FDestType; }
  void SetDestOptions(std::unique_ptr<TDestOptions> options) { FDestOptions = std::move(options); }
  bool HasDestOptions() const { return FDestOptions != nullptr; }
  // The current destination; raises when the factory has not given the set its options.
  TDestOptions& DestOptions() const;

 private:
  std::string FDestType;
  std::unique_ptr<TDestOptions> FDestOptions;
};

// The one-destination set of both the one-file and the folder import.
class T1ItemDestSetOptions final : public TDestSetOptions {
 public:
  explicit T1ItemDestSetOptions(const std::string& destType) : TDestSetOptions(destType) {}
  std::string ClassName() const override { return "T1ItemDestSetOptions"; }
};

}  // namespace corvina
