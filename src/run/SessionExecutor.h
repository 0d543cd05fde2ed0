#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/QueryKiller.h"

namespace corvina {

class TBatchOutputer;
class TConvertOutputer;
class TConvertSession;
class TGridDataConverter;
class TOutputer;

// Runs a whole session: item by item, with the run's protocol written through the outputer.
class TSessionExecutor {
 public:
  TSessionExecutor() = default;
  virtual ~TSessionExecutor() = default;
  TSessionExecutor(const TSessionExecutor&) = delete;
  TSessionExecutor& operator=(const TSessionExecutor&) = delete;

  virtual void SetSession(TConvertSession* session) { FSession = session; }  // borrowed
  virtual bool Execute() = 0;
  virtual void Stop() = 0;
  virtual void RunItems() = 0;

  void SetOutputer(TOutputer* outputer) { FOutputer = outputer; }  // borrowed
  TOutputer* Outputer() const { return FOutputer; }
  TConvertSession* Session() const { return FSession; }

 protected:
  void Say(const std::string& text);

 private:
  TConvertSession* FSession = nullptr;
  TOutputer* FOutputer = nullptr;
};

// Outcome of one item, as the result table and the exit status see it.
struct TItemOutcome {
  std::string Name;
  std::string Result;  // "Success", "Partly" or "Failed"
  std::int32_t ConvertedRows = 0;
  std::int32_t ErrorRows = 0;
};

class TConvertSessionExecutor final : public TSessionExecutor {
 public:
  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  void SetSession(TConvertSession* session) override;
  bool Execute() override;
  void Stop() override;
  void RunItems() override;

  void SetBatchOutputer(TBatchOutputer* outputer) { FBatchOutputer = outputer; }  // borrowed
  // Set by the application: the windowed run dumps the session to the debug log first, and
  // reports the errors logged during the run once it ends.
  void SetWindowed(bool windowed) { FWindowed = windowed; }
  void SetPendingErrorsReporter(std::function<void(const std::string&)> reporter) {
    FPendingErrorsReporter = std::move(reporter);
  }
  TGridDataConverter& Converter() { return *FConverter; }
  std::int32_t TotalConverted() const { return FTotalConverted; }
  // Every item of the last run, in order.
  const std::vector<TItemOutcome>& Outcomes() const { return FOutcomes; }

 private:
  // Reads the destination connection's session id, before any statement of the item runs.
  void ArmKiller();
  void DumpSession();
  std::string ItemNameBeforePrepare(std::int32_t index) const;
  void EndWriter();
  void ReportItemFailure(const std::string& error, const std::string& where);
  void BatchItemResult(const std::string& outcome);

  std::atomic<bool> FStopped{false};
  bool FRunning = false;
  TQueryKiller FKiller;
  bool FWindowed = false;
  std::function<void(const std::string&)> FPendingErrorsReporter;
  std::int32_t FItemCount = 0;
  std::int32_t FTotalConverted = 0;
  TConvertSession* FConvertSession = nullptr;  // borrowed
  std::unique_ptr<TGridDataConverter> FConverter;
  TConvertOutputer* FConvertOutputer = nullptr;  // borrowed
  TBatchOutputer* FBatchOutputer = nullptr;      // borrowed
  std::vector<TItemOutcome> FOutcomes;
};

}  // namespace corvina
