/*
 * Unit tests for the wizard's plain logic, checked without opening any page: the step lists, the
 * source page's checks and texts, the download bar, the progress monitor, and the controller base
 * class. TTestController builds a TCountingView in InitUI and, when given a log, records each
 * load, save and validate call. That lets the controller tests watch muting during loads, the
 * wrapping of errors, and the order in which TConvertSessionFormMapper walks its controllers. A
 * controller must be bound to a package before its view or session options are used.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Log.h"
#include "support/TempDir.h"
#include "ui/wizard/logic/DataConvertController.h"
#include "ui/wizard/logic/DataConvertView.h"
#include "ui/wizard/logic/ProgressMonitorModel.h"
#include "ui/wizard/logic/SourcePageRules.h"
#include "ui/wizard/logic/ViewConfiguration.h"
#include "ui/wizard/logic/WizardRules.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// With a URL, an "Url" step comes first and the source step's caption changes from "Open Source"
// to "Config Source". The folder list uses its own step names for the two source steps.
TEST(WizardRules, StepLists) {
  const struct {
    const char* Name;
    std::vector<TWizardStep> Steps;
    std::vector<TWizardStep> Expected;
  } cases[] = {
      {"FileWithoutUrl", OneToOneSteps(false),
       {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}}},
      {"FileWithUrl", OneToOneSteps(true),
       {{"Url", "Open Url"},
        {"Source", "Config Source"},
        {"Target", "Set Target"},
        {"Summary", "Summary"},
        {"Convert", "Convert Data"}}},
      {"Folder", NToOneSteps(true),
       {{"Open Source", "Open Source Set"},
        {"Source Config", "Config Source"},
        {"Target", "Set Target"},
        {"Summary", "Summary"},
        {"Convert", "Convert Data"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Steps, c.Expected);
  }
  // The source page gets a Back button only when the flag is true.
  EXPECT_FALSE(SourcePageHasBack(false));
  EXPECT_TRUE(SourcePageHasBack(true));
}

// Sizes below 1024 are shown in bytes, then in KB or MB with three decimals. The decimal mark is
// the separator passed in, e.g. 1024 with ',' gives "1,000 KB".
TEST(SourcePageRules, ChosenFileTexts) {
  test::TempDir dir;
  const struct {
    const char* Name;
    std::size_t Size;
    char Separator;
    const char* Expected;
  } cases[] = {
      {"Bytes", 12, '.', "File Size: 12 Bytes"},
      {"OneKB", 1024, '.', "File Size: 1.000 KB"},
      {"OneMB", 1048576, '.', "File Size: 1.000 MB"},
      {"CommaSeparator", 1024, ',', "File Size: 1,000 KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case writes a file of exactly Size bytes, so only the size decides the text.
    const std::string path = dir.Write(std::string(c.Name) + ".csv", std::string(c.Size, 'x'));
    const TFileCheck check = CheckChosenFile(path, c.Separator);
    EXPECT_TRUE(check.Ok);
    EXPECT_EQ(check.SizeText, c.Expected);
  }
  const std::string empty = dir.Write("empty.csv", "");
  EXPECT_EQ(CheckChosenFile(empty, '.').Message, "File " + empty + " is empty.");
  // A missing path and a folder path both get the "not exists" message.
  EXPECT_EQ(CheckChosenFile(dir.File("none.csv"), '.').Message, "File " + dir.File("none.csv") + " not exists.");
  EXPECT_EQ(CheckChosenFile(dir.Path(), '.').Message, "File " + dir.Path() + " not exists.");
}

TEST(SourcePageRules, PreviewLinesAreTrimmedAndCut) {
  EXPECT_EQ(PreviewLine("a,b  \t"), "a,b");
  // Long lines are cut to kPreviewLineChars.
  EXPECT_EQ(PreviewLine(std::string(50000, 'x')).size(), kPreviewLineChars);
  // Two-byte characters are cut whole.
  std::string umlauts;
  // 20000 two-byte pairs make 40000 bytes. The expected size is twice kPreviewLineChars, so the
  // limit counts characters, not bytes.
  for (int i = 0; i < 20000; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(PreviewLine(umlauts).size(), 2 * kPreviewLineChars);
}

TEST(SourcePageRules, FilterItemsAndFolderTexts) {
  EXPECT_THAT(FilterItems("*.txt;*.csv;*.tsv;*.dat;*.*"), ElementsAre("*.txt", "*.csv", "*.tsv", "*.dat", "*.*"));
  // A quoted item keeps its ';' and loses the quotes.
  EXPECT_THAT(FilterItems("\"a;b\";*.c"), ElementsAre("a;b", "*.c"));
  EXPECT_EQ(PreviewHintText(), "Click \"Preview\" button to see the chanage");
  EXPECT_EQ(FileCountText(3), "Files : 3");
  EXPECT_EQ(FirstFileText("a.csv"), "First File : a.csv");
  EXPECT_EQ(NoFileText("*.csv"), "No *.csv file in this folder.");
}

TEST(SourcePageRules, FolderChoiceProblems) {
  // Every folder counts as existing except "/gone", so only the "MoveToGone" case hits the
  // existence check.
  const auto exists = [](const std::string& folder) { return folder != "/gone"; };
  const struct {
    const char* Name;
    TFolderChoiceValues Values;
    const char* Message;  // empty: no problem
    const char* Control;
  } cases[] = {
      {"NoFolder", {" ", "*.*", false, false, false, false, ""}, "Please select data folder.", "edtDataFolder"},
      {"NoMoveTo", {"/in", "*.*", false, false, false, true, ""}, "Please select Move To Folder.", "edtMoveToFolder"},
      {"MoveToGone", {"/in", "*.*", false, false, false, true, "/gone"}, "The Move To Folder \"/gone\" not exists.",
       "edtMoveToFolder"},
      {"MoveToSame", {"/in", "*.*", false, false, false, true, "/in/"},
       "The Move To Folder can not same to Data Folder.", "edtMoveToFolder"},
      {"Fine", {"/in", "*.*", false, false, false, true, "/done"}, "", ""},
      {"NoMoving", {"/in", "*.*", false, false, false, false, ""}, "", ""},
  };
  // A blank data folder counts as none. "/in/" equals "/in" once the trailing separator is
  // ignored. The move-to checks only apply when the sixth value is true, as "NoMoving" shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto problem = CheckFolderChoice(c.Values, exists);
    EXPECT_EQ(problem ? problem->Message : "", c.Message);
    EXPECT_EQ(problem ? problem->Control : "", c.Control);
  }
}

// The proposed name is the URL's last path part with its extension replaced by the lower-cased
// type, and any query dropped. With no file part the name is "a"; with no path at all it is the
// host name.
TEST(SourcePageRules, ProposedSaveToPath) {
  const struct {
    const char* Url;
    const char* Expected;
  } cases[] = {
      {"http://host/data/orders.csv", "/data/orders.txt"},
      {"http://host/?id=3", "/data/a.txt"},
      {"http://host/list.php?x=1", "/data/list.txt"},
      {"http://host", "/data/host.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Url);
    EXPECT_EQ(ProposedSaveToPath("/data", c.Url, "Txt"), c.Expected);
  }
  // CheckSaveFile returns a problem, or nothing when both the URL and the file name are given. A
  // blank URL is checked before the file name.
  EXPECT_EQ(CheckSaveFile(" ", "x")->Message, "Please enter URL.");
  EXPECT_EQ(CheckSaveFile("http://h/a", "")->Message, "Please enter \"Save To\" filename.");
  EXPECT_FALSE(CheckSaveFile("http://h/a", "/t/a.txt"));
}

// With a known size, the bar is that size and the position is the bytes received.
TEST(SourcePageRules, DownloadBar) {
  TDownloadBar announced;
  announced.Update(300, 1000);
  EXPECT_EQ(announced.Maximum, 1000);
  EXPECT_EQ(announced.Position, 300);
  TDownloadBar unknown;
  // A size of -1 means unknown. The maximum then stays 100, and after 18 updates the position is
  // 90.
  for (int i = 0; i < 18; ++i) unknown.Update(i, -1);
  EXPECT_EQ(unknown.Maximum, 100);
  EXPECT_EQ(unknown.Position, 90);
  // The next update moves the position back to 80. An unknown-size bar only counts as complete
  // after Finish.
  unknown.Update(0, -1);
  EXPECT_EQ(unknown.Position, 80);
  EXPECT_FALSE(unknown.Complete());
  unknown.Finish();
  EXPECT_TRUE(unknown.Complete());
}

// The times passed to Progress are milliseconds.
TEST(TProgressMonitorModel, Texts) {
  TProgressMonitorModel monitor;
  monitor.SetUnitWord("bytes");
  // An unknown total leaves the maximum at 0 until progress arrives.
  monitor.SetTotal(-1);
  EXPECT_EQ(monitor.Maximum(), 0);
  ASSERT_TRUE(monitor.Progress(120, 2000));
  EXPECT_EQ(monitor.ProgressText(), "120 bytes / > 120 bytes    Elapsed: 00:00:02    Remaining: 00:00:00");
  // With no total, the maximum is kept one above the position (120 gives 121), and the text shows
  // "> 120" with no time remaining.
  EXPECT_EQ(monitor.Maximum(), 121);
  EXPECT_EQ(monitor.Position(), 120);
  // The final position becomes the maximum.
  monitor.SetFinalPosition(150);
  EXPECT_EQ(monitor.Maximum(), 150);

  // Step 10 and total 400 make the unit word "records".
  TProgressMonitorModel records;
  records.SetStep(10);
  records.SetTotal(400);
  // Progress returns whether the monitor updated; here the expected answer is no.
  EXPECT_FALSE(records.Progress(105, 0));
  // 3601.5 s for 100 of 400 records gives 25 % and an elapsed time that rounds to 01:00:02. The
  // other 300 records need three times as long, 10804.5 s, shown as 03:00:05.
  ASSERT_TRUE(records.Progress(100, 3'600'000.0 + 1500));
  EXPECT_EQ(records.PercentText(), "25 %");
  EXPECT_EQ(records.ProgressText(),
            "100 records / 400 records    Elapsed: 01:00:02    Remaining: 03:00:05");
  // Positions beyond the total are held at the total.
  records.Progress(500, 0);
  EXPECT_EQ(records.Position(), 400);
  records.Reset();
  EXPECT_EQ(records.Position(), 0);
  EXPECT_EQ(records.ProgressText(), "");
}

// A view that counts what reaches its controller.
class TCountingView final : public TDataConvertView {
 public:
  // Every "OnChange" on edtX goes to Changed, so a counted change shows that the controller let
  // the event through.
  TCountingView() { RegisterEvent("edtX", "OnChange", [this] { Changed(nullptr); }); }
};

// A controller for these tests: ClassName returns the name given, which appears in the error
// texts, and the public flags steer loading and validation.
class TTestController : public TDataConvertController {
 public:
  explicit TTestController(std::string name, std::vector<std::string>* log = nullptr) : FName(std::move(name)), FLog(log) {}
  std::string ClassName() const override { return FName; }
  // The static_cast relies on InitUI having set a TCountingView.
  TCountingView* CountingView() const { return static_cast<TCountingView*>(View()); }
  void AddSub(std::unique_ptr<TDataConvertController> sub) { AddSubController(std::move(sub)); }
  bool FailLoad = false;
  bool Valid = true;
  int Saves = 0;

 protected:
  // Bind calls this to create the view.
  void InitUI() override { SetView(std::make_unique<TCountingView>()); }
  // Counts saves so a test can see when a change stores the session options.
  void DoSaveSessionOptions() override {
    ++Saves;
    if (FLog) FLog->push_back("save " + FName);
  }
  // Throws when FailLoad is set; otherwise it fires a change that the loading mute must swallow.
  void DoLoadSessionOptions() override {
    if (FLog) FLog->push_back("load " + FName);
    if (FailLoad) throw Error("broken key");
    // Filling controls while loading raises no change.
    CountingView()->Fire("edtX", "OnChange");
  }
  bool DoValidate() override {
    if (FLog) FLog->push_back("validate " + FName);
    return Valid;
  }

 private:
  std::string FName;
  std::vector<std::string>* FLog;
};

// After Bind, loading raises no change. A user change raises one, and by then one save has run.
// Commit raises another change.
TEST(TDataConvertController, MutedLoadingRaisesNoChangeAndUserChangesDo) {
  TTestController controller("TOne");
  int changes = 0;
  controller.SetOnChange([&](TObject*) { ++changes; });
  TUIPackage package;
  controller.Bind(&package);
  controller.LoadSessionOptions();
  EXPECT_EQ(changes, 0);
  controller.CountingView()->Fire("edtX", "OnChange");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(controller.Saves, 1);
  controller.Commit();
  EXPECT_EQ(changes, 2);
}

// A parent with sub-controllers fails on Bind because its InitUI does not call
// InitUIForSubControllers.
TEST(TDataConvertController, ErrorTexts) {
  TTestController parent("TParent");
  parent.AddSub(std::make_unique<TTestController>("TChild"));
  TUIPackage package;
  EXPECT_THAT([&] { parent.Bind(&package); },
              ThrowsMessage<Error>(StrEq("Should inherited InitUIForSubControllers for TParent")));

  TTestController broken("TBroken");
  broken.FailLoad = true;
  broken.Bind(&package);
  TDebugHelper::ClearLog();
  // A failing DoLoadSessionOptions comes out as "Can not load session". The original message goes
  // to the debug log together with the class name.
  EXPECT_THAT([&] { broken.LoadSessionOptions(); }, ThrowsMessage<Error>(StrEq("Can not load session")));
  EXPECT_THAT(TDebugHelper::GetLogText(), HasSubstr("Class: TBroken.LoadSessionOptions, broken key"));

  EXPECT_EQ(ControlNotFoundText("edtDataFile", "OpenTxtDlg"), "Can not find 'edtDataFile' in 'OpenTxtDlg'");
  TPartUIPackage part;
  EXPECT_THAT([&] { PackageAs<TConvertUIPackage>(&part, "TPartUIPackage", "TConvertUIPackage"); },
              ThrowsMessage<Error>(StrEq("Cast Error: TPartUIPackage to TConvertUIPackage, Real type: TPartUIPackage")));
}

// Loading and saving go through all three controllers in the order they were added. Validation
// stops at the first false, so TC is never validated.
TEST(TConvertSessionFormMapper, AppliesInListOrderAndStopsAtTheFirstInvalid) {
  std::vector<std::string> log;
  TTestController a("TA", &log);
  TTestController b("TB", &log);
  TTestController c("TC", &log);
  TUIPackage package;
  for (auto* controller : {&a, &b, &c}) controller->Bind(&package);
  TConvertSessionFormMapper mapper;
  for (auto* controller : {&a, &b, &c}) mapper.Add(controller);
  mapper.LoadAll();
  mapper.SaveAll();
  b.Valid = false;
  EXPECT_FALSE(mapper.ValidateAll());
  EXPECT_THAT(log, ElementsAre("load TA", "load TB", "load TC", "save TA", "save TB", "save TC", "validate TA",
                               "validate TB"));
}

}  // namespace
}  // namespace corvina
