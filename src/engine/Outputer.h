#pragma once

#include <cstdint>
#include <string>

namespace corvina {

class TConvertStatus;

// Turns a run into readable lines; the base writes them to the run's log file.
class TOutputer {
 public:
  TOutputer() = default;
  virtual ~TOutputer() = default;
  TOutputer(const TOutputer&) = delete;
  TOutputer& operator=(const TOutputer&) = delete;

  virtual void Attach() = 0;
  virtual void Reset() {}
  virtual void WriteLine(const std::string& text);

  const std::string& LogFileName() const { return FLogFileName; }
  void SetLogFileName(std::string fileName) { FLogFileName = std::move(fileName); }

 private:
  std::string FLogFileName;
};

// Listens to the converter's status as well.
class TConvertOutputer : public TOutputer {
 public:
  void Attach() override;
  virtual void OnError() = 0;
  virtual void OnStopMessage() = 0;
  virtual void OnStart() = 0;
  virtual void OnEnd() = 0;
  virtual void OnProgress() = 0;

  TConvertStatus* Status() const { return FStatus; }
  void SetStatus(TConvertStatus* status) { FStatus = status; }  // borrowed

 private:
  TConvertStatus* FStatus = nullptr;
};

// The command-line job's outputer: protocol lines into the job log.
class TLogConvertOutputer : public TConvertOutputer {
 public:
  void OnError() override;
  void OnStopMessage() override;
  void OnStart() override {}
  void OnEnd() override;
  void OnProgress() override {}
};

// One result row per item of a multi-item run.
class TBatchOutputer {
 public:
  TBatchOutputer() = default;
  virtual ~TBatchOutputer() = default;
  TBatchOutputer(const TBatchOutputer&) = delete;
  TBatchOutputer& operator=(const TBatchOutputer&) = delete;

  virtual void SetSourceName(const std::string& text) = 0;
  virtual void SetResult(const std::string& text) = 0;
  virtual void SetRowCount(std::int32_t n) = 0;
  virtual void SetDestName(const std::string& text) = 0;
  virtual void Start() = 0;
  virtual void SetItemCount(std::int32_t n) = 0;
  virtual void Finish(std::int32_t totalRows) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
};

class TProgressMonitor {
 public:
  TProgressMonitor() = default;
  virtual ~TProgressMonitor() = default;
  TProgressMonitor(const TProgressMonitor&) = delete;
  TProgressMonitor& operator=(const TProgressMonitor&) = delete;

  virtual void SetTotal(std::int32_t n) = 0;
  virtual void Progress(std::int32_t n) = 0;
  virtual void SetFinalPosition(std::int32_t n) = 0;
  virtual void Reset() = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetProgressText(const std::string& text) = 0;
  // The start tick is now (a run or an item list begins).
  virtual void Start() {}
  virtual std::string UnitWord() const { return "records"; }

  void SetStep(std::int32_t n) { FStep = n == 0 ? 1 : n; }
  std::int32_t Step() const { return FStep; }
  void AppendProgressText(const std::string& text) { SetProgressText(FProgressText + "    " + text); }

 protected:
  std::string FProgressText;

 private:
  std::int32_t FStep = 1;
};

class TMockProgressMonitor final : public TProgressMonitor {
 public:
  void SetTotal(std::int32_t) override {}
  void Progress(std::int32_t) override {}
  void SetFinalPosition(std::int32_t) override {}
  void Reset() override {}
  void SetStatusText(const std::string&) override {}
  void SetProgressText(const std::string&) override {}
};

// Step of a progress display for a total: the display refreshes on multiples of it.
std::int32_t ProgressStepForTotal(std::int32_t total, std::int32_t stepCap);
// "%.2d:%.2d:%.2d" (hours not limited to 24; seconds rounded).
std::string FormatElapsedSeconds(double ms);
// "%.2d:%.2d:%.2d.%.3d".
std::string FormatElapsedMilliseconds(double ms);

}  // namespace corvina
