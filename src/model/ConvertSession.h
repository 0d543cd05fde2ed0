#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ConvertItem.h"

namespace corvina {

class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertTypeOptions;
class TDataConvertModel;
class TDestSetOptions;
class TItemMapOptions;
class TSourceSetOptions;

// Per convert type: where the recent-files list lives, the file filter, extension and section.
struct TSessionFileSetting {
  std::string ListName;
  std::string FileFilter;
  std::string DefaultExt;
  std::string SectionName;
};

// A most-recent-first list of session files kept in the registry under
// Software\Velmoran\Corvina\<ListName>.
class TRecentFileList {
 public:
  static constexpr std::size_t kMaxEntries = 10;
  void SetListName(std::string listName) { FListName = std::move(listName); }
  const std::string& ListName() const { return FListName; }
  void Add(const std::string& path);
  std::vector<std::string> Items() const;

 private:
  std::string FListName;
};

// Kind-independent base: file name, recent files, file settings.
class TTaskSession {
 public:
  TTaskSession() = default;
  virtual ~TTaskSession() = default;
  TTaskSession(const TTaskSession&) = delete;
  TTaskSession& operator=(const TTaskSession&) = delete;

  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool IsSame(const TTaskSession& other) const = 0;
  virtual void SaveOptions(const std::string& fileName) = 0;
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> CreateBlankTwin() const = 0;
  virtual std::string Description() const = 0;

  void ApplyFileSetting(const TSessionFileSetting& setting);
  bool IsModified() const;
  std::string DisplayName() const { return FFileName.empty() ? Description() : FFileName; }

  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
  const std::string& FileFilter() const { return FFileFilter; }
  const std::string& DefaultExt() const { return FDefaultExt; }
  const std::string& SectionName() const { return FSectionName; }
  // The section the options write into: SectionName, or "Convert" when that is empty.
  std::string EffectiveSection() const { return FSectionName.empty() ? "Convert" : FSectionName; }
  TRecentFileList& RecentFiles() { return FRecentFiles; }

 private:
  TRecentFileList FRecentFiles;
  std::string FFileFilter;
  std::string FDefaultExt;
  std::string FSectionName;
  std::string FFileName;
};

// A session: its six option objects (in saving order) and the one reusable item.
class TConvertSession final : public TTaskSession {
 public:
  // Takes ownership of every object; the set and map objects come from the session object factory.
  TConvertSession(std::unique_ptr<TConvertTypeOptions> typeOptions, std::unique_ptr<TSourceSetOptions> sourceSet,
                  std::unique_ptr<TDestSetOptions> destSet, std::unique_ptr<TItemMapOptions> itemMap);
  ~TConvertSession() override;

  void SaveToFile(const std::string& fileName) override;
  void LoadFromFile(const std::string& fileName) override;
  bool IsSame(const TTaskSession& other) const override;
  void SaveOptions(const std::string& fileName) override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> CreateBlankTwin() const override;
  std::string Description() const override;

  std::int32_t ItemCount() const;
  void PrepareItem(std::int32_t index);
  bool ItemImportsRows() const;
  void AfterItem(std::int32_t index);
  std::string SourceItemName() const;
  std::string DestItemName() const;
  // The current source's name: its URL when it has one, otherwise its file path.
  std::string CurrentSourceName() const;
  // The source name of item `index` before it is prepared.
  std::string ItemSourceName(std::int32_t index) const;
  void DescribeAll() const;
  // After a run: the names of the items that ended as "Success" (a folder import may move them).
  void ItemsSucceeded(const std::vector<std::string>& names);

  TConvertTypeOptions& TypeOptions() const { return *FTypeOptions; }
  TSourceSetOptions& SourceSetOptions() const { return *FSourceSetOptions; }
  TDestSetOptions& DestSetOptions() const { return *FDestSetOptions; }
  TItemMapOptions& ItemMapOptions() const { return *FItemMapOptions; }
  TConvertRowsSelectOptions& RowsSelectOptions() const { return *FRowsSelectOptions; }
  TConvertMiscOptions& MiscOptions() const { return *FMiscOptions; }
  TConvertItem& Item() { return FItem; }

  // Creates the source set, destination set and item map for a copy of the type options;
  // installed by the session object factory so that a blank twin is built the same way.
  // (A function object, so that it can hold the factory that made the session.)
  using TTwinMaker = std::function<std::unique_ptr<TConvertSession>(const TConvertTypeOptions&)>;
  void SetTwinMaker(TTwinMaker maker) { FTwinMaker = std::move(maker); }
  // The factory's extension table: the convert type of a session file loaded without one.
  using TExtensionResolver = std::function<std::string(const std::string& extension)>;
  void SetExtensionResolver(TExtensionResolver resolver) { FExtensionResolver = std::move(resolver); }

 private:
  std::vector<TDataConvertModel*> Options() const;

  std::unique_ptr<TConvertTypeOptions> FTypeOptions;
  std::unique_ptr<TSourceSetOptions> FSourceSetOptions;
  std::unique_ptr<TDestSetOptions> FDestSetOptions;
  std::unique_ptr<TItemMapOptions> FItemMapOptions;
  std::unique_ptr<TConvertRowsSelectOptions> FRowsSelectOptions;
  std::unique_ptr<TConvertMiscOptions> FMiscOptions;
  TConvertItem FItem;
  TTwinMaker FTwinMaker;
  TExtensionResolver FExtensionResolver;
};

}  // namespace corvina
