#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace corvina {

class TBadFileCreator;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertTypeOptions;
class TDataReader;
class TDataWriter;
class TDestOptions;
class TSourceOptions;

// One item of a run: builds the reader and the writer that the row loop connects. Borrows the
// session's options; owns only its row window and its bad-record file.
class TConvertItem {
 public:
  TConvertItem();
  virtual ~TConvertItem();
  TConvertItem(const TConvertItem&) = delete;
  TConvertItem& operator=(const TConvertItem&) = delete;

  void Assign(TConvertTypeOptions* typeOptions, TSourceOptions* sourceOptions, TDestOptions* destOptions,
              TConvertRowsSelectOptions* rowsSelectOptions, TConvertMiscOptions* miscOptions, bool isMultiItem);

  // At the start of a run: the writer of an earlier run is forgotten, so that the first item of
  // this run that gets prepared prepares the destination, also when the items before it failed.
  void BeginRun() { FDataWriter = nullptr; }
  virtual void Prepare();
  virtual void DoAfterDataReaderOpen();
  virtual std::int32_t MaxErrors() const;
  virtual bool ImportsRows() const;
  // Marks of an N-to-1 run: the writer's BeforeWork runs for the first item, AfterWork for the last.
  virtual bool IsNTo1Part() const;
  virtual bool IsFirstItem() const;
  virtual bool IsLastItem() const;

  bool IsMultiItem() const { return FIsMultiItem; }
  TDataReader* DataReader() const { return FDataReader; }
  TDataWriter* DataWriter() const { return FDataWriter; }
  // The source reader with all its columns: rejected rows are written from it as the source had them.
  TDataReader* SourceReader() const { return FSourceReader; }
  TBadFileCreator& BadFileCreator() { return *FBadFileCreator; }

 protected:
  void SetDataReader(TDataReader* reader) { FDataReader = reader; }
  void SetSourceReader(TDataReader* reader) { FSourceReader = reader; }
  void SetDataWriter(TDataWriter* writer) { FDataWriter = writer; }

 private:
  void ConfigDataReaderWithConvertRowsSelectOptions();

  TConvertTypeOptions* FTypeOptions = nullptr;              // borrowed
  TSourceOptions* FSourceOptions = nullptr;                 // borrowed
  TDestOptions* FDestOptions = nullptr;                     // borrowed
  TConvertRowsSelectOptions* FRowsSelectOptions = nullptr;  // borrowed
  TConvertMiscOptions* FMiscOptions = nullptr;              // borrowed
  bool FIsMultiItem = false;
  TDataReader* FDataReader = nullptr;    // borrowed, or FRowWindow
  TDataReader* FSourceReader = nullptr;  // borrowed
  TDataWriter* FDataWriter = nullptr;    // borrowed (owned by the destination options)
  std::unique_ptr<TDataReader> FRowWindow;
  std::unique_ptr<TBadFileCreator> FBadFileCreator;
};

}  // namespace corvina
