/*
 * Prepares one conversion item from borrowed options set by Assign, which must come before
 * Prepare. Prepare has the source options build the reader, obtains or reuses the destination
 * writer, and may wrap the reader in a window of selected rows. It then hands the writer the
 * source structure and a sample where needed. DoAfterDataReaderOpen runs once the reader is open:
 * it points the bad-record file at the unwindowed source reader and checks that the writer has
 * room for every read column. The remaining queries read the destination options and give fixed
 * defaults when those are absent.
 */
#include "model/ConvertItem.h"

#include <cstdio>

#include "base/Errors.h"
#include "base/Log.h"
#include "engine/BadRecordFile.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "engine/FilterDataReader.h"
#include "model/ConvertOptions.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "model/SourceOptions.h"

namespace corvina {

namespace {

TLogger& Global() { return TLog::GetGlobal(); }

std::string ColumnCountErrorText(std::int32_t readColumns, std::int32_t writeColumns, std::int32_t selected,
                                 std::int32_t origin) {
  // snprintf never writes past the 256 bytes and cuts a longer message short.
  char text[256];
  std::snprintf(text, sizeof text,
                "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                "SourceOptions.OriginColumnCount: %d. ",
                readColumns, writeColumns, selected, origin);
  return text;
}

}  // namespace

TConvertItem::TConvertItem() : FBadFileCreator(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::Assign(TConvertTypeOptions* typeOptions, TSourceOptions* sourceOptions, TDestOptions* destOptions,
                          TConvertRowsSelectOptions* rowsSelectOptions, TConvertMiscOptions* miscOptions,
                          bool isMultiItem) {
  FTypeOptions = typeOptions;
  FSourceOptions = sourceOptions;
  FDestOptions = destOptions;
  FRowsSelectOptions = rowsSelectOptions;
  FMiscOptions = miscOptions;
  FIsMultiItem = isMultiItem;
}

void TConvertItem::Prepare() {
  // The rows-select and misc options may be null, and their users below check for that.
  if (FSourceOptions == nullptr || FDestOptions == nullptr || FTypeOptions == nullptr) {
    throw Error("TConvertItem.Prepare: the item has not been given its options");
  }
  // The row window borrows the reader of the previous item.
  FDataReader = nullptr;
  FRowWindow.reset();

  Global().Debug("SourceOptions.PrepareConvert");
  TLog::GetLogger("cmdline").Debug("SourceOptions.PrepareConvert");
  FSourceOptions->PrepareConvert();
  Global().Debug("SourceOptions.DataReader");
  FSourceReader = &FSourceOptions->Reader();
  FDataReader = &FSourceOptions->DataReader();

  // A standalone item, the first part of an N-to-1 load, or an item without a writer yet prepares
  // the destination afresh. Later N-to-1 parts keep the writer of the first part, unless the
  // destination asks to be refreshed.
  if (!FDestOptions->IsNTo1Part() || FDestOptions->IsFirstItem() || FDataWriter == nullptr) {
    Global().Debug("DestOptions.PrepareConvert");
    FDestOptions->PrepareConvert();
    Global().Debug("DestOptions.DataWriter");
    FDataWriter = FDestOptions->DataWriter();
  } else if (FDestOptions->WantsRefreshAfterNTo1First()) {
    Global().Debug("SourceOptions.SelectAllColumns");
    FSourceOptions->SelectAllColumns();
    Global().Debug("DestOptions.RefreshAfterNTo1First");
    FDestOptions->RefreshAfterNTo1First(FSourceOptions->SourceColumns);
    Global().Debug("DestOptions.DataWriter");
    FDataWriter = FDestOptions->DataWriter();
  }
  // Without a writer no later step can run, so Prepare fails here.
  if (FDataWriter == nullptr) throw Error("TConvertItem.Prepare: the destination has no writer");

  Global().Debug("ConfigDataReaderWithConvertRowsSelectOptions");
  ConfigDataReaderWithConvertRowsSelectOptions();

  if (FDataWriter->NeedsSourceStruct()) {
    Global().Debug("FDataWriter.InitBySourceTableStruct");
    FDataWriter->InitBySourceTableStruct(FSourceOptions->TableStruct());
  }
  // The sample is read only for multi-item runs or a Table destination, and only when the writer
  // asks for one.
  if (FIsMultiItem || FTypeOptions->DestType == "Table") {
    if (FDataWriter->NeedsSample()) {
      Global().Debug("FDataWriter.ReadSourceSample");
      FDataWriter->ReadSourceSample(FSourceOptions->SampleRows());
    }
  }
  Global().Debug(FSourceOptions->Describe());
  Global().Debug(FDestOptions->Describe());
  Global().Debug(FDataReader->DebugText());
  Global().Debug(FDataWriter->WriterDebugText());
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
  // Without a partial selection the reader is used as it is and no window is created.
  if (FRowsSelectOptions == nullptr || !FRowsSelectOptions->IsPart()) return;
  const std::int32_t skipRows = FRowsSelectOptions->SkipRows;
  const std::int32_t loadRows = FRowsSelectOptions->LoadRows;
  const std::int32_t totalRows = FDataReader->TotalRows();
  // For example, with skipRows 10 a source of 10 rows fails (10 < 11), while 11 rows pass and the
  // window starts at row 11. A total of zero or less skips the check.
  if (totalRows > 0 && totalRows < skipRows + 1) {
    throw Error("Error: Skip rows (" + std::to_string(skipRows) + ") >= Total rows (" + std::to_string(totalRows) +
                ")");
  }
  FRowWindow = std::make_unique<TPartRowDataReader>(*FDataReader, skipRows + 1, loadRows);
  // From here on FDataReader is the window, while FSourceReader still points at the whole source
  // reader.
  FDataReader = FRowWindow.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
  // Rejected rows are written as the source had them: every column, not only the selected ones.
  FBadFileCreator->SetReader(FSourceReader != nullptr ? *FSourceReader : *FDataReader);
  const std::int32_t readColumns = FDataReader->ColumnCount();
  const std::int32_t writeColumns = FDataWriter->WriteColumnCount();
  // Each read column needs a writer column. For example, 5 read columns against 4 write columns
  // fails, with both option counts added to the message.
  if (writeColumns < readColumns) {
    throw Error(ColumnCountErrorText(readColumns, writeColumns, FSourceOptions->SelectedColumnCount(),
                                     FSourceOptions->OriginColumnCount()));
  }
}

// Without misc options no errors are allowed.
std::int32_t TConvertItem::MaxErrors() const { return FMiscOptions != nullptr ? FMiscOptions->ErrorsToAllow : 0; }

// Without destination options the item counts as importing rows.
bool TConvertItem::ImportsRows() const { return FDestOptions == nullptr || FDestOptions->TransfersData(); }

// These three report false when the destination options are missing.
bool TConvertItem::IsNTo1Part() const { return FDestOptions != nullptr && FDestOptions->IsNTo1Part(); }

bool TConvertItem::IsFirstItem() const { return FDestOptions != nullptr && FDestOptions->IsFirstItem(); }

bool TConvertItem::IsLastItem() const { return FDestOptions != nullptr && FDestOptions->IsLastItem(); }

}  // namespace corvina
