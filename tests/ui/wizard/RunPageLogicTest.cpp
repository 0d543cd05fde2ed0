// The convert page's rules without widgets: the outputers' texts and steps, the item bar, the
// buttons of each phase and the windows held during a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ConvertStatus.h"
#include "engine/Outputer.h"
#include "platform/RunActivity.h"
#include "ui/wizard/logic/ConvertExecute.h"
#include "ui/wizard/logic/ProgressOutputers.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;

// Records what an outputer asks of its monitor.
struct TCalls {
  // Each step value the monitor accepted, in call order.
  std::vector<std::int32_t> Progress;
  std::vector<std::int32_t> Totals;
  std::string ProgressText;
  std::string StatusText;
  // -1 means SetFinalPosition was never called.
  std::int32_t FinalPosition = -1;
  int Resets = 0;
  int Starts = 0;
};

class TRecordingMonitor final : public TProgressMonitor {
 public:
  explicit TRecordingMonitor(TCalls& calls) : FCalls(calls) {}
  void SetTotal(std::int32_t n) override { FCalls.Totals.push_back(n); }
  // As the monitor of the windows: counts between steps change nothing.
  void Progress(std::int32_t n) override {
    // Only multiples of Step() are recorded. With step 10, Progress(30) is kept and Progress(31)
    // is dropped.
    if (n % Step() == 0) FCalls.Progress.push_back(n);
  }
  void SetFinalPosition(std::int32_t n) override { FCalls.FinalPosition = n; }
  void Reset() override { ++FCalls.Resets; }
  void SetStatusText(const std::string& text) override { FCalls.StatusText = text; }
  void SetProgressText(const std::string& text) override {
    // The text is also kept in the base monitor's own field.
    FProgressText = text;
    FCalls.ProgressText = text;
  }
  void Start() override { ++FCalls.Starts; }

 private:
  TCalls& FCalls;
};

class TLinesMemo final : public TOutputMemo {
 public:
  void Clear() override { Lines.clear(); }
  void AppendLine(const std::string& line) override { Lines.push_back(line); }
  std::vector<std::string> Lines;
};

TEST(TProgressConvertOutputer, StepOfTheDisplayFollowsTheTotal) {
  const struct {
    const char* Name;
    std::int32_t Total;
    std::int32_t Step;
  } cases[] = {{"Rows250", 250, 10}, {"Rows50000", 50000, 500}, {"Rows500000Capped", 500000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCalls calls;
    // A null memo: this test only looks at the monitor.
    TProgressConvertOutputer outputer(std::make_unique<TRecordingMonitor>(calls), nullptr);
    TConvertStatus status;
    status.TotalRows = c.Total;
    status.ProgressStep = ProgressStepForTotal(c.Total, 1000);
    outputer.SetStatus(&status);
    outputer.Attach();
    // Start makes the monitor start once, take the total, and report position 0.
    status.Start();
    EXPECT_EQ(outputer.Monitor().Step(), c.Step);
    // A throttled progress event between two steps shows the last step reached.
    status.ConvertedRows = c.Step * 3 + 1;
    status.RaiseProgress();
    EXPECT_THAT(calls.Progress, ElementsAre(0, c.Step * 3));
    EXPECT_THAT(calls.Totals, ElementsAre(c.Total));
    EXPECT_EQ(calls.Starts, 1);
  }
}

TEST(TProgressConvertOutputer, EndLineAndStatusText) {
  const struct {
    const char* Name;
    std::int32_t Errors;
    const char* LastError;
    const char* StopMessage;
    bool Descriptions;
    const char* Line;
    const char* Status;
  } cases[] = {
      {"Clean", 0, "", "", true,
       "1200 records,    Elapsed: 01:02:03.045.    File: a.csv,    Table: t.    ", ""},
      {"WithoutDescriptions", 0, "", "", false, "1200 records,    Elapsed: 01:02:03.045.    ", ""},
      {"RowsRejected", 3, "Set Value Error", "", true,
       "1200 records,    Elapsed: 01:02:03.045.    File: a.csv,    Table: t.    3 rows can not convert.",
       "Error, please see log.    "},
      {"ErrorLimit", 51, "Set Value Error", "Maxinum error count (50) exceeded. ", false,
       "1200 records,    Elapsed: 01:02:03.045.    51 rows can not convert.",
       "Error, please see log.    Maxinum error count (50) exceeded. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCalls calls;
    TLinesMemo memo;
    TProgressConvertOutputer outputer(std::make_unique<TRecordingMonitor>(calls), &memo);
    TConvertStatus status;
    outputer.SetStatus(&status);
    outputer.Attach();
    status.TotalRows = 1300;
    status.ConvertedRows = 1200;
    status.ErrorRows = c.Errors;
    status.LastError = c.LastError;
    status.StopMessage = c.StopMessage;
    if (c.Descriptions) {
      status.SourceDescription = "File: a.csv";
      status.DestDescription = "Table: t";
    }
    status.StartTick = 1000;
    // 3723045 ms is 1 h, 2 min, 3 s and 45 ms, which prints as "01:02:03.045".
    status.EndTick = 1000 + 3'723'045;
    status.RaiseStopMessage();  // shown at the end only
    // A stop message raised during the run writes no line; it shows only in the end status.
    EXPECT_TRUE(memo.Lines.empty());
    outputer.OnEnd();
    EXPECT_THAT(memo.Lines, ElementsAre(c.Line));
    EXPECT_EQ(calls.ProgressText, c.Line);
    EXPECT_EQ(calls.StatusText, c.Status);
    // The final position is the converted count, 1200, not the total of 1300.
    EXPECT_EQ(calls.FinalPosition, 1200);
  }
}

TEST(TProgressConvertOutputer, ResetClearsTheMemoAndTheMonitor) {
  TCalls calls;
  TLinesMemo memo;
  TProgressConvertOutputer outputer(std::make_unique<TRecordingMonitor>(calls), &memo);
  outputer.WriteLine("Start Convert");
  // Reset clears the memo and resets the monitor once.
  outputer.Reset();
  EXPECT_TRUE(memo.Lines.empty());
  EXPECT_EQ(calls.Resets, 1);
}

// The bar counts items that did not fail, once their destination name arrives.
TEST(TProgressBatchOutputer, ItemBar) {
  TCalls calls;
  TProgressBatchOutputer outputer(std::make_unique<TRecordingMonitor>(calls));
  outputer.Start();
  outputer.SetItemCount(3);
  const struct {
    const char* Name;
    const char* Result;
  } items[] = {{"a.csv", "Success"}, {"b.csv", "Failed"}, {"c.csv", "Partly"}};
  for (const auto& item : items) {
    outputer.SetSourceName(item.Name);
    outputer.SetResult(item.Result);
    if (std::string(item.Result) != "Failed") outputer.SetRowCount(10);
    outputer.SetDestName("t");
  }
  // a.csv gives 1. Failed b.csv reports the unchanged 1 when its destination name arrives. c.csv
  // gives 2.
  EXPECT_THAT(calls.Progress, ElementsAre(1, 1, 2));
  EXPECT_EQ(outputer.DoneCount(), 2);
  outputer.Finish(20);
  // Finish puts the record count in the progress text.
  EXPECT_EQ(calls.ProgressText, "    Total Records: 20");
  // Beyond a thousand items the bar moves every hundredth.
  outputer.SetItemCount(1001);
  // 1001 items give a step of 11, and setting 1000 afterwards leaves it there.
  EXPECT_EQ(outputer.Monitor().Step(), 11);
  outputer.SetItemCount(1000);
  EXPECT_EQ(outputer.Monitor().Step(), 11);
}

TEST(RunButtons, EachPhase) {
  const struct {
    const char* Name;
    TRunPhase Phase;
    bool RunEnded;
    TRunButtons Expected;  // Back, Stop, Close, Save Session, View
  } cases[] = {
      {"BeforeTheFirstRun", TRunPhase::Idle, false, {true, false, true, true, false}},
      {"AfterARun", TRunPhase::Idle, true, {true, false, true, true, true}},
      {"Running", TRunPhase::Running, true, {false, true, false, false, false}},
      {"Stopping", TRunPhase::Stopping, true, {false, false, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunButtonsFor(c.Phase, c.RunEnded), c.Expected);
  }
}

// TRunActivity is static, so its run state is shared by every test in the process; this test ends
// its run before finishing.
TEST(TRunActivity, WindowsAskedForDuringARunWaitForItsEnd) {
  std::vector<std::string> shown;
  // With no run active, the window shows at once.
  TRunActivity::ShowWhenIdle([&] { shown.push_back("before"); });
  TRunActivity::BeginRun();
  TRunActivity::ShowWhenIdle([&] { shown.push_back("notice"); });
  TRunActivity::ShowWhenIdle([&] { shown.push_back("report"); });
  EXPECT_TRUE(TRunActivity::IsRunActive());
  EXPECT_THAT(shown, ElementsAre("before"));
  TRunActivity::EndRun();
  EXPECT_FALSE(TRunActivity::IsRunActive());
  // Windows queued during the run show at EndRun, in the order they were asked for.
  EXPECT_THAT(shown, ElementsAre("before", "notice", "report"));
}

}  // namespace
}  // namespace corvina
