/*
 * Runs one conversion item row by row, from a data reader into a data writer. The base class fixes
 * the order: Init, then StartConvert, then passes of HasNext, ConvertOneRecord, UpdateProgress and
 * Next, each pass closed by AfterLoop, then EndConvert, and Finish whatever happens. The grid
 * converter keeps the source texts of rows its writer holds open, so rows that fail later in a
 * batch or transaction still reach the bad-record file. Commit points, also reported through
 * Prepared, move the checkpoint that a resume starts from. A lost connection rewinds the reader to
 * the last commit and skips rows already settled.
 */
#include "run/IterativeConverter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "engine/BadRecordFile.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "engine/Outputer.h"
#include "model/ConvertItem.h"
#include "platform/EventPump.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace corvina {

namespace {

TLogger& Global() { return TLog::GetGlobal(); }

// Characters, not bytes: a UTF-8 continuation byte does not start a character.
std::size_t CharacterCount(const std::string& s) {
  std::size_t n = 0;
  // A byte counts unless its top two bits are 10. For example, "é" is the two bytes C3 A9 and
  // counts as 1.
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool TIterativeConverter::Execute() {
  try {
    // Init runs inside the try, so if it fails, Finish still closes whatever it had obtained. The
    // exception is then rethrown unchanged.
    Init();
    if (!SkipConvert()) {
      StartConvert();
      RowLoop();
      EndConvert();
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  return true;
}

void TIterativeConverter::StartConvert() {
  // These are reset per item, so each item logs up to kMaxLoggedRowErrors row errors and raises
  // the max-error message once.
  FLoggedErrors = 0;
  FStopMessageRaised = false;
  CalcTotalRows();
  FStatus.ProgressStep = ProgressStepForTotal(FStatus.TotalRows, FProgressStepCap);
  FStatus.Start();
}

void TIterativeConverter::RowLoop() {
  FRowsProcessed = 0;
  // The whole pass repeats when ReadsAgain reports a rewind to the last commit, which AfterLoop
  // can cause after the inner loop has ended.
  do {
    FStep = "HasNext";
    while (HasNext() && !ShouldStop()) {
      FStep = "ConvertOneRecord";
      ConvertOneRecord();
      FStep = "DoAfterConvertSome";
      UpdateProgress(false);
      FStep = "Next";
      Next();
      ++FRowsProcessed;
    }
    AfterLoop();
  } while (ReadsAgain());
}

void TIterativeConverter::EndConvert() {
  if (!IsStopped()) FStatus.FixTotal();
  FStatus.RaiseProgress();  // the last counts, whatever the throttle held back
  FStatus.Finish();
}

bool TIterativeConverter::ShouldStop() {
  if (IsStopped()) return true;
  // Only more errors than the maximum stop the run: with a maximum of 10, the eleventh bad row
  // stops it. A maximum of zero or less sets no limit.
  if (FMaxErrors > 0 && FStatus.ErrorRows > FMaxErrors) {
    // The message is raised and logged once per item, though every later call still returns true.
    if (!FStopMessageRaised) {
      FStopMessageRaised = true;
      FStatus.StopMessage = "Maxinum error count (" + std::to_string(FMaxErrors) + ") exceeded. ";
      Global().Info(FStatus.StopMessage);
      FStatus.RaiseStopMessage();
    }
    return true;
  }
  const std::int32_t limit = RowLimit();
  // A negative limit means none. With a limit of 100, the loop ends once RowNo passes 100.
  return limit >= 0 && RowNo() > limit;
}

void TIterativeConverter::UpdateProgress(bool afterFlush) {
  // RowNo 50, with 10 rows before a resume and 2 bad rows, shows 38 converted. After a flush one
  // more row is taken off, and a negative result shows 0.
  std::int32_t converted = RowNo() - FRowsBefore - FStatus.ErrorRows - (afterFlush ? 1 : 0);
  FStatus.ConvertedRows = converted < 0 ? 0 : converted;
  FStatus.ReportProgress();
  CurrentEventPump().ProcessMessages();
}

void TIterativeConverter::ReportRowError(const std::string& message, const std::string& error) {
  FStatus.LastError = message + "\r\n" + error;
  FStatus.RaiseError();
  if (FLoggedErrors < kMaxLoggedRowErrors) {
    Global().Error(error);
    ++FLoggedErrors;
  }
}

void TIterativeConverter::ReportException(const std::string& error) {
  FStatus.LastError = "On record index " + std::to_string(RowNo()) + ", " + error;
  FStatus.RaiseError();
  Global().Error(error);
}

// ---- TGridDataConverter ----

void TGridDataConverter::Init() {
  // The pointers are cleared first, so that if a later step throws, Finish (which checks them)
  // only touches what this Init obtained.
  FReader = nullptr;
  FWriter = nullptr;
  FBadFileCreator = nullptr;
  FPendingCount = 0;
  FCommitted = {};
  FCommittedRowNo = 0;
  FCommittedRows = 0;
  FRejectedSinceCommit.clear();
  FSettledBefore.clear();
  FWrittenSinceCommit.clear();
  FRestarts = 0;
  FReadAgain = false;
  FRolledBackRows = 0;
  SetRowsBefore(0);
  Global().Debug("TGridDataConverter.Init ConvertItem.Prepare");
  FItem->Prepare();
  Global().Debug("TGridDataConverter.Init DataReader");
  FReader = FItem->DataReader();
  Global().Debug("TGridDataConverter.Init DataWriter");
  FWriter = FItem->DataWriter();
  Global().Debug("TGridDataConverter.Init BadFileCreator");
  FBadFileCreator = &FItem->BadFileCreator();
  SetMaxErrors(FItem->MaxErrors());
  Status().SourceDescription = FReader->Description();
  Status().DestDescription = FWriter->DescText();
  Global().Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
  Global().Debug("TGridDataConverter.Init DataReader.Open");
  FReader->Open();
  Global().Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  FItem->DoAfterDataReaderOpen();
  Global().Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  FBadFileCreator->StartCreate();
  FColumnCount = FReader->ColumnCount();
}

void TGridDataConverter::StartConvert() {
  // The base start runs first, so the totals and the row limit are read before the reader is
  // positioned.
  TIterativeConverter::StartConvert();
  try {
    // In an N-to-1 run the writer begins with the first item that gets this far.
    if (FResume) {
      std::string why;
      // Both the writer and the source must fit the interrupted load. Either refusal fails the
      // item, with its reason.
      if (!FWriter->CanResume(why)) throw Error("Cannot resume the interrupted load: " + why + ".");
      if (!TLoadCheckpoint::SameSource(*FResume, FReader->SourceFileName(), why)) {
        throw Error("Cannot resume the interrupted load: " + why + ".");
      }
    }
    if (FCheckpoint != nullptr) {
      FCheckpointData = {};
      FCheckpointData.Session = FCheckpoint->SessionFile();
      // A source whose identity cannot be read turns checkpoints off for this item.
      if (!TLoadCheckpoint::ReadIdentity(FReader->SourceFileName(), FCheckpointData)) FCheckpoint = nullptr;
    }
    // Only with a checkpoint is this object given to the writer as its commit journal.
    FWriter->SetCommitJournal(FCheckpoint != nullptr ? this : nullptr);
    // FStartedWriter remembers which writer had BeforeWork. In an N-to-1 run a shared writer
    // therefore starts once, while a different writer still starts.
    if (!FItem->IsNTo1Part() || FStartedWriter != FWriter) {
      Global().Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      FWriter->BeforeWork();
      FStartedWriter = FWriter;
    }
    Global().Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    // A source that cannot tell its total (-1, a stream) may hold rows as well.
    if (FReader->TotalRowsNotKnown() || FReader->TotalRows() != 0) FReader->GotoIndex(1);
    // The first checkpoint is the first row: a run that fails before its first commit resumes too.
    if (FResume) {
      ResumeFromCheckpoint();
    } else {
      Committed(false);
    }
    Global().Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    ReportException(e.what());
    // Any failure here is reported with the record index and rethrown as an Error carrying the
    // same text.
    throw Error(e.what());
  }
}

void TGridDataConverter::AfterLoop() {
  // After a stop's rollback the rows read since the last commit are not in the table.
  if (!FWriter->HoldsRowsUntilCommit() || FRolledBackRows > 0) return;
  try {
    // Rows the writer still holds are flushed at the end of each pass. Then the commit point moves
    // and progress is shown with the last row taken off.
    FWriter->Flush();
    FPendingCount = 0;
  } catch (const TWriteInterrupted& e) {
    // An interrupted flush rewinds instead of committing. Recover sets the flag that makes
    // ReadsAgain repeat the pass.
    Recover(e);
    return;
  } catch (const ItemError&) {
    throw;
  } catch (const std::exception& e) {
    // Other failures send the batch's failed rows to the bad-record file, and the commit point
    // still moves.
    HandleBatchFailure(e.what());
  }
  Committed(false);
  UpdateProgress(true);
}

bool TGridDataConverter::ReadsAgain() {
  const bool again = FReadAgain;
  FReadAgain = false;
  return again;
}

void TGridDataConverter::EndConvert() {
  try {
    if (!FItem->IsNTo1Part() || FItem->IsLastItem()) {
      Global().Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      // This is cleared before AfterWork, so EndStartedWriter cannot end the same writer again,
      // even if AfterWork throws.
      FStartedWriter = nullptr;
      FWriter->AfterWork();
    }
    Global().Debug("TGridDataConverter.EndConvert Done");
  } catch (const ItemError&) {
    throw;
  } catch (const std::exception& e) {
    ReportException(e.what());
    return;
  }
  if (FBadFileCreator->HasRows()) ReportException("Please see the Bad File: " + FBadFileCreator->FileName() + ".");
  if (IsStopped()) {
    if (FWriter->HoldsRowsUntilCommit()) {
      // Only rows committed by this run, plus those another connection committed, count as
      // converted.
      Status().ConvertedRows = static_cast<std::int32_t>(FCommittedRows + std::ssize(FWrittenSinceCommit));
    }
    Say(StopCountsText());
  } else if (FCheckpoint != nullptr) {
    // A load that ran to its end needs no checkpoint to resume from.
    FCheckpoint->Remove();
  }
  TIterativeConverter::EndConvert();
  // Rejected rows that are neither loaded nor recorded: the item did not do what it was asked.
  if (FBadFileCreator->LostRows() > 0) throw ItemError(FBadFileCreator->LostRowsText());
}

void TGridDataConverter::EndStartedWriter() {
  // Ends a writer left started by earlier N-to-1 items. It is cleared first, so a second call does
  // nothing.
  TDataWriter* writer = FStartedWriter;
  if (writer == nullptr) return;
  FStartedWriter = nullptr;
  Global().Debug("TGridDataConverter.EndStartedWriter DataWriter.AfterWork");
  writer->AfterWork();
}

void TGridDataConverter::Finish() {
  if (FWriter != nullptr) FWriter->SetCommitJournal(nullptr);
  if (FBadFileCreator != nullptr) FBadFileCreator->EndCreate();
  if (FReader != nullptr) FReader->Close();
}

bool TGridDataConverter::SkipConvert() {
  // Only a source known to be empty can be skipped. A total of -1 (unknown) is not skipped.
  if (FReader->TotalRows() != 0) return false;
  const TIniFile config(TPaths::ConfigIniFile());
  return config.ReadBool("DBExport", "NotCreateEmptyExportFile", false);
}

bool TGridDataConverter::HasNext() { return FReader->HasNext(); }

void TGridDataConverter::Next() {
  if (FReadAgain) {  // the row after the last commit is current already
    FReadAgain = false;
    return;
  }
  ReadNext();
}

void TGridDataConverter::ReadNext() {
  try {
    FReader->Next();
  } catch (const ItemError& e) {
    // The source cannot be read on (a damaged compressed file, a pipe that cannot go back): no
    // row is at fault, and the rows after it would be lost without a word.
    SettleBeforeSourceFailure();
    throw ItemError(std::string(e.what()) + "\r\n" + ResumeText());
  } catch (const std::exception& e) {
    HandleReadError(e.what());
  }
}

bool TGridDataConverter::TotalRowsNotKnown() { return FReader->TotalRowsNotKnown(); }

void TGridDataConverter::CalcTotalRows() {
  Status().TotalRows = FReader->TotalRows();
  FRowLimit = FReader->RowLimit();
  Global().Debug("CalcTotalRows: " + std::to_string(Status().TotalRows));
}

std::int32_t TGridDataConverter::RowNo() { return FReader != nullptr ? FReader->RowNo() : 0; }

std::int32_t TGridDataConverter::RowLimit() { return FRowLimit; }

void TGridDataConverter::ConvertOneRecord() {
  // After a reconnect, rows already rejected, or committed by another connection, are passed over.
  // The sorted list makes this check a binary search.
  if (!FSettledBefore.empty() && WasSettledBefore()) return;
  if (RejectsSurplusValues()) return;
  FWriter->NewRecord();
  std::string_view value;
  for (std::int32_t i = 0; i < FColumnCount; ++i) {
    try {
      // A failure on any column rejects the whole row, and nothing is written for it.
      value = FReader->FilteredValueView(i, FValue);
    } catch (const std::exception& e) {
      Global().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      HandleReadError(e.what());
      return;
    }
    try {
      FWriter->SetValue(i, value);
    } catch (const std::exception& e) {
      Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      HandleValueError(i, value, e.what());
      return;
    }
  }
  const bool batch = FWriter->WritesInBatches();
  const bool holds = FWriter->HoldsRowsUntilCommit();
  // The row's source texts are kept before Write, while the reader still stands on the row, so a
  // later batch or transaction failure can still write them out.
  if (holds) KeepPendingSourceRow();
  try {
    // Prepared, when called during Write, reads this flag to learn that the current row is already
    // part of the transaction it prepares.
    FInRowWrite = true;
    FWriter->Write();
    FInRowWrite = false;
  } catch (const TWriteInterrupted& e) {
    FInRowWrite = false;
    Recover(e);
    return;
  } catch (const ItemError&) {
    FInRowWrite = false;
    throw;
  } catch (const std::exception& e) {
    FInRowWrite = false;
    const std::int32_t errors = Status().ErrorRows;
    if (errors < kWriteErrorDebugLimit) {
      Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + FReader->PositionText() + ": " +
                     e.what());
    } else if (errors == kWriteErrorDebugLimit) {
      Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    }
    if (batch) {
      HandleBatchFailure(e.what());
      // A batch writer with no rows left pending has closed its transaction, so the commit point
      // moves.
      if (FWriter->PendingRowCount() == 0) Committed();
    } else {
      HandleWriteError(e.what());
      // Earlier open rows lost along with the failed row go to the bad-record file; the rest stay
      // pending.
      if (holds) SettleOpenRows();
    }
    return;
  }
  // A holding writer with nothing pending has just committed, so the kept texts are dropped and
  // the commit point moves.
  if (holds && FWriter->PendingRowCount() == 0) {
    FPendingCount = 0;
    Committed();
  }
}

// A record longer than the source's columns holds values that no field takes: the row goes to
// the bad-record file with all of them instead of being loaded without them. Empty surplus fields
// (a delimiter at the end of the line) lose nothing and pass.
bool TGridDataConverter::RejectsSurplusValues() {
  // The item's own source reader is used when it has one; otherwise the data reader is used.
  const TDataReader& source = FItem->SourceReader() != nullptr ? *FItem->SourceReader() : *FReader;
  const std::int32_t surplus = source.SurplusCount();
  if (surplus == 0) return false;
  std::vector<std::string> values;
  bool holdsText = false;
  for (std::int32_t i = 0; i < surplus; ++i) {
    values.push_back(source.SurplusValue(i));
    holdsText = holdsText || !Trimmed(values.back()).empty();
  }
  if (!holdsText) return false;
  const std::int32_t columns = source.ColumnCount();
  // With 3 columns and the surplus values "x" and "", the message says 5 values, and the
  // bad-record row holds all 5.
  std::string error = "The record has " + std::to_string(columns + surplus) + " values, but the source only " +
                      std::to_string(columns) + " columns; the values beyond them:";
  std::vector<std::string> quoted;
  for (const std::string& value : values) quoted.push_back("\"" + ShortValueText(value) + "\"");
  error += CappedList(quoted, " ");
  std::vector<std::string> row;
  row.reserve(static_cast<std::size_t>(columns + surplus));
  for (std::int32_t i = 0; i < columns; ++i) row.push_back(source.ColumnValue(i));
  row.insert(row.end(), values.begin(), values.end());
  ++Status().ErrorRows;
  Rejected();
  FBadFileCreator->AppendRow(row);
  ReportRowError("Read Data Error, at: " + FReader->PositionText(), error);
  return true;
}

void TGridDataConverter::HandleReadError(const std::string& error) {
  if (!FSettledBefore.empty() && WasSettledBefore()) return;
  ++Status().ErrorRows;
  Rejected();
  ReportRowError("Read Data Error, at: " + FReader->PositionText(), error);
}

void TGridDataConverter::HandleValueError(std::int32_t column, std::string_view value, const std::string& error) {
  ++Status().ErrorRows;
  Rejected();
  const std::string message = "Set Value Error, at " + FReader->PositionText() + ", Col: " + std::to_string(column) +
                              " [" + FReader->ColumnName(column) + "]" +
                              ", Value: " + ShortValueText(std::string(value));
  FBadFileCreator->WriteCurrentRow();
  ReportRowError(message, error);
}

void TGridDataConverter::HandleWriteError(const std::string& error) {
  ++Status().ErrorRows;
  Rejected();
  std::string message = "Write Data Error, at: " + FReader->PositionText() + "\r\n";
  for (std::int32_t i = 0; i < FColumnCount; ++i) {
    const std::string value = Trimmed(FReader->ColumnValue(i));
    message += "Col: " + std::to_string(i) + "  Value: " + value +
               "  Length: " + std::to_string(CharacterCount(value)) + "\r\n";
  }
  FBadFileCreator->WriteCurrentRow();
  ReportRowError(message, error);
}

// A failed batch: its failed rows go to the bad-record file with the texts the source had.
void TGridDataConverter::HandleBatchFailure(const std::string& error) {
  // Prepared may already have recorded this batch's failures. The flag keeps them from being
  // counted twice and is reset for the next batch.
  if (!FFailuresRecorded) RecordBatchFailures();
  FFailuresRecorded = false;
  std::string message = FWriter->ErrorListText();
  // The writer's own error list is preferred. The exception text stands in when that list is
  // empty.
  if (message.empty()) message = error;
  ReportRowError(message, error);
}

void TGridDataConverter::RecordBatchFailures() {
  const std::int32_t failed = FWriter->ErrorCount();
  Status().ErrorRows += failed;
  const std::vector<std::int32_t> indexes = FWriter->FailedRowIndexes();
  // Failed rows named by index go out one by one, and indexes outside the pending rows are
  // ignored. A failure count with no indexes sends every pending row.
  if (!indexes.empty()) {
    for (const std::int32_t index : indexes) {
      if (index >= 0 && static_cast<std::size_t>(index) < FPendingCount)
        FBadFileCreator->AppendRow(PendingValues(static_cast<std::size_t>(index)));
    }
  } else if (failed > 0) {
    for (std::size_t i = 0; i < FPendingCount; ++i) FBadFileCreator->AppendRow(PendingValues(i));
  }
  FPendingCount = 0;
}

// A row written row by row failed: earlier rows of its transaction that were lost with it go to
// the bad-record file too; the rows kept are those the writer still holds open, in order.
void TGridDataConverter::SettleOpenRows() {
  if (FPendingCount == 0) return;
  // Example: 5 pending rows, so open is 4. If the writer names indexes 1 and 3, those go to the
  // bad-record file, and rows 0 and 2 move to the front, leaving 2 pending.
  const std::size_t open = FPendingCount - 1;  // the failed row itself is the last one kept
  std::vector<bool> lost(open, false);
  for (const std::int32_t index : FWriter->FailedRowIndexes()) {
    if (index < 0 || static_cast<std::size_t>(index) >= open) continue;
    lost[static_cast<std::size_t>(index)] = true;
    ++Status().ErrorRows;
    FBadFileCreator->AppendRow(PendingValues(static_cast<std::size_t>(index)));
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < open; ++i) {
    if (lost[i]) continue;
    if (kept != i) std::swap(FPendingRows[kept], FPendingRows[i]);
    ++kept;
  }
  FPendingCount = kept;
}

void TGridDataConverter::KeepPendingSourceRow() {
  TDataReader* source = FItem->SourceReader() != nullptr ? FItem->SourceReader() : FReader;
  if (FPendingCount == 0) {
    FPendingTexts.clear();
    FPendingEnds.clear();
  }
  // Row entries are reused across transactions and grown only when all of them are in use.
  if (FPendingCount == FPendingRows.size()) FPendingRows.emplace_back();
  TPendingRow& row = FPendingRows[FPendingCount++];
  row.RowNo = RowNo();
  row.FirstEnd = FPendingEnds.size();
  // The texts of all rows go into one string, and FPendingEnds holds where each value ends.
  // FirstEnd and Count pick out this row's ends.
  source->AppendColumnValues(source->ColumnCount(), FPendingTexts, FPendingEnds);
  row.Count = FPendingEnds.size() - row.FirstEnd;
}

std::vector<std::string> TGridDataConverter::PendingValues(std::size_t index) const {
  const TPendingRow& row = FPendingRows[index];
  std::vector<std::string> values;
  values.reserve(row.Count);
  // A row's texts begin where the row kept before it ends.
  std::size_t begin = row.FirstEnd > 0 ? FPendingEnds[row.FirstEnd - 1] : 0;
  for (std::size_t k = row.FirstEnd; k < row.FirstEnd + row.Count; ++k) {
    // Example: texts "abcde" with ends 2 and 5, and a row with FirstEnd 0 and Count 2, gives the
    // values "ab" and "cde".
    values.emplace_back(FPendingTexts, begin, FPendingEnds[k] - begin);
    begin = FPendingEnds[k];
  }
  return values;
}

// ---- going back to the last commit, checkpoints ----

void TGridDataConverter::Say(const std::string& text) const {
  if (FSay) FSay(text);
  Global().Info(text);
}

std::int64_t TGridDataConverter::CommittedTotal() const {
  // This adds the rows committed before a resume, by this run, and by another connection before an
  // interruption.
  return (FResume ? FResume->Committed : 0) + FCommittedRows + std::ssize(FWrittenSinceCommit);
}

std::string TGridDataConverter::ResumeText() const {
  return "Rows committed: " + std::to_string(CommittedTotal()) +
         "; the row to resume from: " + std::to_string(FCommittedRowNo + 1) +
         (FCheckpoint != nullptr ? " (run again with resume=1)." : ".") + WrittenPastResumeText();
}

std::string TGridDataConverter::StopCountsText() const {
  return "Rows committed: " + std::to_string(CommittedTotal()) +
         ", rows rolled back: " + std::to_string(FRolledBackRows) +
         "; the row to resume from: " + std::to_string(FCommittedRowNo + 1) +
         (FCheckpoint != nullptr ? " (run again with resume=1)." : ".") + WrittenPastResumeText();
}

std::string TGridDataConverter::WrittenPastResumeText() const {
  if (FWrittenSinceCommit.empty()) return {};
  std::vector<std::string> ranges;
  // Consecutive row numbers collapse into ranges: 7, 8, 9, 12 gives "7-9" and "12". Recover keeps
  // the list sorted.
  for (std::size_t i = 0; i < FWrittenSinceCommit.size();) {
    std::size_t last = i;
    while (last + 1 < FWrittenSinceCommit.size() && FWrittenSinceCommit[last + 1] == FWrittenSinceCommit[last] + 1) {
      ++last;
    }
    ranges.push_back(std::to_string(FWrittenSinceCommit[i]) +
                     (last > i ? "-" + std::to_string(FWrittenSinceCommit[last]) : std::string()));
    i = last + 1;
  }
  return " Of the rows committed, " + std::to_string(FWrittenSinceCommit.size()) +
         " come after that row, written by another connection: rows " + CappedList(ranges, ", ") + ".";
}

void TGridDataConverter::ResumeFromCheckpoint() {
  const TCheckpointData& from = *FResume;
  // The commit point is set to the checkpoint's byte offset and record count, and its rows count
  // as done before this run for progress.
  FCommitted = {from.Offset, from.Records};
  FCommittedRowNo = from.Row;
  SetRowsBefore(from.Row);
  if (!FReader->SeekPosition(FCommitted))
    throw Error("Cannot resume the interrupted load: the source cannot go back to a row.");
  // This reads the first row after the commit, which the loop then converts.
  ReadNext();
  Say("Resumed from row " + std::to_string(from.Row + 1) + " (byte " + std::to_string(from.Offset) +
      " of the source); the interrupted run committed " + std::to_string(from.Committed) + " rows.");
}

void TGridDataConverter::MarkCommitted(bool currentSettled, const std::string& preparedXid) {
  FRejectedSinceCommit.clear();
  FSettledBefore.clear();
  FWrittenSinceCommit.clear();
  FRestarts = 0;
  // If the current row is already in the transaction, the commit point lies after it; otherwise it
  // lies before it.
  const TDataReader::TReadPosition position = currentSettled ? FReader->NextPosition() : FReader->CurrentPosition();
  // A source that gives no position keeps the previous commit point; only the lists are cleared.
  if (position.Offset < 0) return;
  FCommitted = position;
  // Example: RowNo 40 with the current row not yet in means rows are committed through 39, and the
  // resume starts at 40.
  FCommittedRowNo = RowNo() - (currentSettled ? 0 : 1);
  // Example: 39 rows committed, 10 before and 2 errors gives 27 rows committed by this run.
  FCommittedRows = FCommittedRowNo - RowsBefore() - Status().ErrorRows;
  if (FCheckpoint == nullptr) return;
  FCheckpointData.Offset = position.Offset;
  FCheckpointData.Records = position.Records;
  FCheckpointData.Row = FCommittedRowNo;
  FCheckpointData.Committed = CommittedTotal();
  FCheckpointData.Prepared = preparedXid;
  FCheckpoint->Save(FCheckpointData);
  FDecidedXid = preparedXid;
}

std::string TGridDataConverter::TransactionPrefix() const {
  return FCheckpoint != nullptr ? FCheckpoint->TransactionPrefix() : std::string("corvina-");
}

std::string TGridDataConverter::NextTransactionId() {
  if (FXidRunTag.empty()) {
    // The run tag is the milliseconds since the epoch in hex, made once per converter. Ids from
    // one run share it and differ by the counter, as in prefix + tag + "-1", then "-2".
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char tag[24];
    std::snprintf(tag, sizeof tag, "%llx",
                  static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    FXidRunTag = tag;
  }
  return TransactionPrefix() + FXidRunTag + "-" + std::to_string(++FXidCount);
}

// Called between the prepare and the commit of a transaction of the load. Its rejected rows go to
// the bad-record file now, and the checkpoint moves past its rows naming it: from here on it
// counts as committed, and a resume completes it should the commit never have returned.
void TGridDataConverter::Prepared(const std::string& transactionId) {
  // The batch's failed rows are recorded now, before the commit, and flagged so that
  // HandleBatchFailure does not add them again.
  if (FWriter->WritesInBatches() && FWriter->ErrorCount() > 0) {
    RecordBatchFailures();
    FFailuresRecorded = true;
  }
  MarkCommitted(FInRowWrite, transactionId);
}

void TGridDataConverter::Rejected() { FRejectedSinceCommit.push_back(RowNo()); }

bool TGridDataConverter::WasSettledBefore() {
  return std::binary_search(FSettledBefore.begin(), FSettledBefore.end(), RowNo());
}

// A write interrupted by no fault of the rows: the rows since the last commit are not in the
// table, but for those another connection committed. A lost connection is opened again and the
// source read again from the last commit; rows rejected or committed since then are not read
// again. Anything else fails the item.
void TGridDataConverter::Recover(const TWriteInterrupted& interruption) {
  const std::size_t open = FPendingCount;
  std::size_t written = 0;
  // Pending rows that another connection committed are remembered by their source row number.
  // Indexes outside the open rows are ignored.
  for (const std::int32_t index : interruption.WrittenRows()) {
    if (index < 0 || static_cast<std::size_t>(index) >= open) continue;
    FWrittenSinceCommit.push_back(FPendingRows[static_cast<std::size_t>(index)].RowNo);
    ++written;
  }
  std::sort(FWrittenSinceCommit.begin(), FWrittenSinceCommit.end());
  FPendingCount = 0;
  FFailuresRecorded = false;
  if (IsStopped() && !interruption.ConnectionLost()) {
    // Stop killed the statement: the writer rolled the open transaction back; the run ends here.
    FRolledBackRows += static_cast<std::int64_t>(open - written);
    return;
  }
  if (!interruption.ConnectionLost()) throw Error(std::string(interruption.what()) + "\r\n" + ResumeText());
  Say("The connection to the database was lost: " + std::string(interruption.what()));
  // FRestarts resets at each commit point, so this cap counts losses between two commits.
  if (++FRestarts > kMaxRestartsPerCommit) {
    throw Error(std::string(interruption.what()) + "\r\nThe connection was lost " + std::to_string(FRestarts) +
                " times before the next commit. " + ResumeText());
  }
  std::string lastError;
  const bool connected = Reconnect(lastError);
  // A stop during the reconnect waits ends the item with the resume text.
  if (IsStopped()) throw Error(std::string(interruption.what()) + "\r\nStopped. " + ResumeText());
  if (!connected) {
    throw Error(std::string(interruption.what()) + "\r\nConnecting again failed " + std::to_string(kReconnectTries) +
                " times: " + lastError + "\r\n" + ResumeText());
  }
  // Rows rejected, or committed elsewhere, since the commit are merged, sorted and made unique, so
  // ConvertOneRecord can skip them on the second reading.
  for (const std::int32_t row : FRejectedSinceCommit) FSettledBefore.push_back(row);
  for (const std::int32_t row : FWrittenSinceCommit) FSettledBefore.push_back(row);
  std::sort(FSettledBefore.begin(), FSettledBefore.end());
  FSettledBefore.erase(std::unique(FSettledBefore.begin(), FSettledBefore.end()), FSettledBefore.end());
  FRejectedSinceCommit.clear();
  if (FCommitted.Offset < 0) {
    FReader->GotoIndex(1);
  } else {
    if (!FReader->SeekPosition(FCommitted))
      throw Error("The source cannot go back to row " + std::to_string(FCommittedRowNo + 1) + ". " + ResumeText());
    ReadNext();
  }
  // The reader already stands on the row after the commit, so the next call to Next must not move
  // it.
  FReadAgain = true;
  Say("Connected again; the load continues from row " + std::to_string(FCommittedRowNo + 1) + ".");
}

void TGridDataConverter::SettleBeforeSourceFailure() {
  // Rows held by the writer are flushed, so that the rows read before the failure are committed.
  if (FWriter->HoldsRowsUntilCommit()) {
    try {
      FWriter->Flush();
      FPendingCount = 0;
    } catch (const ItemError&) {
      return;  // the count stays at the last commit
    } catch (const TWriteInterrupted&) {
      return;
    } catch (const std::exception& e) {
      HandleBatchFailure(e.what());
    }
  }
  Committed(true);
}

bool TGridDataConverter::Reconnect(std::string& lastError) {
  for (std::int32_t attempt = 0; attempt < kReconnectTries; ++attempt) {
    // Each try first waits its own delay from kReconnectDelaySeconds, pumping events every 50 ms
    // and giving up at once on a stop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kReconnectDelaySeconds[attempt]);
    while (std::chrono::steady_clock::now() < until) {
      CurrentEventPump().ProcessMessages();
      if (IsStopped()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    try {
      FWriter->RestartWork();
      return true;
    } catch (const std::exception& e) {
      lastError = e.what();
      Say("Connecting again failed (try " + std::to_string(attempt + 1) + " of " + std::to_string(kReconnectTries) +
          "): " + lastError);
    }
  }
  return false;
}

}  // namespace corvina
