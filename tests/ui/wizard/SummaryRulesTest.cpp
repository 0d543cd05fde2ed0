/*
 * Tests the summary-page rules as plain functions, then the rows-select and misc controllers
 * against fake views. The rule tests are table-driven and cover preview headers, column widths,
 * the preview grid, the "All"/"Part" row choice and the log file checks. For the controllers, a
 * templated package overrides CreateView and keeps a raw pointer to the fake it made, so a test
 * can read and set the view's values directly. The calls run in a fixed order: SetOptions, then
 * Bind, which creates the view and fills it from the options, then SaveSessionOptions or
 * LoadSessionOptions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "model/ConvertOptions.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "ui/wizard/logic/SummaryControllers.h"
#include "ui/wizard/logic/SummaryRules.h"
#include "ui/wizard/logic/SummaryViews.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;

// Each selected column index takes the next field name, and the result has one slot per column.
// Unselected columns and an index of -1 stay "". For example, Selected {2, 0} with Fields {"z",
// "x"} puts "z" in column 2 and "x" in column 0, giving {"x", "", "z"}.
TEST(PreviewRules, HeadersFollowTheItemsOfTheSelectedColumns) {
  const struct {
    const char* Name;
    std::size_t Columns;
    std::vector<std::int32_t> Selected;
    std::vector<std::string> Fields;
    std::vector<std::string> Expected;
  } cases[] = {
      {"one item per column", 3, {0, 1, 2}, {"a", "b", "c"}, {"a", "b", "c"}},
      {"column 2 not included", 3, {0, 2}, {"a", "c"}, {"a", "", "c"}},
      {"items in another order", 3, {2, 0}, {"z", "x"}, {"x", "", "z"}},
      {"a column the source lost", 2, {0, -1}, {"a", "b"}, {"a", ""}},
      {"no items", 2, {}, {}, {"", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PreviewHeaders(c.Columns, c.Selected, c.Fields), c.Expected);
  }
}

// The width becomes FontSize * Length when that is larger than Current, so 8 * 10 = 80 replaces
// 64. The cap depends on Current, not on the result: Current 200 still widens to 240, but any
// Current above 200 gives 200, even when 8 * 50 = 400.
TEST(PreviewRules, ColumnWidths) {
  const struct {
    int Current;
    std::size_t Length;
    int FontSize;
    int Expected;
  } cases[] = {
      {64, 3, 8, 64},     // the text fits: unchanged
      {64, 10, 8, 80},    // widened to font size times length
      {200, 30, 8, 240},  // below the limit: still widened
      {201, 2, 8, 200},   // at the limit: set to 200
      {350, 50, 8, 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PreviewColumnWidth(c.Current, c.Length, c.FontSize), c.Expected) << c.Current << " " << c.Length;
  }
}

// The arguments are: rows as read, the column count, the selected columns, their field names, the
// converted values per row (empty for a rejected row), the reasons per row and the font size. Only
// the selected columns 0 and 1 take converted values. Column 2 keeps its text as read.
TEST(PreviewRules, GridShowsConvertedValuesAndMarksRejectedRows) {
  const TPreviewGrid grid = BuildPreviewGrid({{"1001", "03/01/2026", "x"}, {"1004", "29/02/2026", "y"}}, 3, {0, 1},
                                             {"order_id", "order_date"}, {{"1001", "2026-01-03"}, {}},
                                             {"", "order_date: Incorrect datetime value"}, 8);
  EXPECT_THAT(grid.Headers, ElementsAre("order_id", "order_date", ""));
  EXPECT_THAT(grid.Cells[0], ElementsAre("1001", "2026-01-03", "x"));
  EXPECT_THAT(grid.Cells[1], ElementsAre("1004", "29/02/2026", "y"));  // rejected: the text as read
  EXPECT_THAT(grid.Reasons, ElementsAre("", "order_date: Incorrect datetime value"));
  // Rows are numbered from 1, so the reason at index 1 reports "Sample row 2". When every reason
  // is empty, the text is "".
  EXPECT_EQ(RejectedRowsText(grid.Reasons), "Sample row 2 would be rejected: order_date: Incorrect datetime value");
  EXPECT_EQ(RejectedRowsText({"", ""}), "");
  // Numbers 20, then font size times the longest text, the unselected column 0.
  EXPECT_THAT(grid.Widths, ElementsAre(20, 64, 80, 0));
}

// "Part" is matched in any letter case. Only that choice keeps the typed count; "All" and an empty
// choice save 0.
TEST(RowsSelectRules, PartInAnyCaseShowsTheRowControlsAndKeepsItsCount) {
  const struct {
    const char* Choice;
    bool Shown;
    std::int32_t Saved;
  } cases[] = {{"All", false, 0}, {"Part", true, 25}, {"PART", true, 25}, {"part", true, 25}, {"", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Choice);
    EXPECT_EQ(RowsPartShown(c.Choice), c.Shown);
    EXPECT_EQ(SavedRowCount(c.Choice, 25), c.Saved);
  }
}

// CheckLogFile returns nullopt on success, or else the message to show. The date is written as
// yyyymmdd with zero padding, so 2026, 3, 7 gives 20260307.
TEST(LogFileRules, DefaultNameAppendingAndTheRefusal) {
  test::TempDir dir;
  EXPECT_EQ(DefaultLogFileName("/data/Corvina/", 2026, 3, 7), "/data/Corvina/20260307.log");

  const std::string existing = dir.Write("run.log", "earlier run\r\n");
  EXPECT_EQ(CheckLogFile(existing), std::nullopt);
  // An existing log is opened for appending, not truncated.
  EXPECT_EQ(test::TempDir::Read(existing), "earlier run\r\n");  // never emptied

  const std::string fresh = dir.File("new.log");
  EXPECT_EQ(CheckLogFile(fresh), std::nullopt);
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  // A newly created log gets owner-only read/write permission.
  EXPECT_EQ(info.st_mode & 0777, 0600U);

  const std::string missing = dir.File("no/such/folder/x.log");
  // The message carries the system error text for the missing folder.
  EXPECT_EQ(CheckLogFile(missing),
            "Can not create log file \"" + missing + "\": No such file or directory, please select another file.");
}

// ---- the controllers over plain views ----

class TFakeRowsView final : public TConvertRowsSelectView {
 public:
  TRowsSelectValues Shown;
  bool PartShown = false;
  TRowsSelectValues Values() const override { return Shown; }
  void SetValues(const TRowsSelectValues& values) override {
    // Only the exact spellings "All" and "Part" change the shown choice, so a loaded "PART" leaves
    // Choice as it was. The row controls still appear, because they follow SetPartShown and not
    // Choice.
    if (values.Choice == "All" || values.Choice == "Part") Shown.Choice = values.Choice;
    Shown.RowCount = values.RowCount;
    Shown.SkipRows = values.SkipRows;
  }
  void SetPartShown(bool shown) override { PartShown = shown; }
};

// A package that makes the fake view and keeps it in sight.
template <class TPackage, class TFake>
class TFakePackage final : public TPackage {
 public:
  // This pointer does not own the view. The unique_ptr returned by CreateView owns it, and View
  // stays valid only while that owner keeps it.
  TFake* View = nullptr;
  // The return type is copied from the base package's CreateView, so the fake fits whatever
  // unique_ptr type the base declares.
  auto CreateView() -> decltype(std::declval<TPackage&>().CreateView()) override {
    auto view = std::make_unique<TFake>();
    View = view.get();
    return view;
  }
};
using TFakeRowsPackage = TFakePackage<TConvertRowsSelectUIPackage, TFakeRowsView>;

TEST(RowsSelectController, AllSavesNoCountAndLoadedPartShowsTheRowControls) {
  TConvertRowsSelectOptions options;
  TFakeRowsPackage package;
  TConvertRowsSelectController controller;
  controller.SetOptions(&options);
  controller.Bind(&package);
  // Bind has already created the view and loaded the default options into it.
  EXPECT_EQ(package.View->Shown.Choice, "All");
  EXPECT_FALSE(package.View->PartShown);

  package.View->Shown = {"All", 40, 3};  // a count typed while "Part" was chosen
  // With "All" chosen, the typed 40 is dropped and LoadRows is saved as 0. SkipRows is saved
  // whatever the choice.
  controller.SaveSessionOptions();
  EXPECT_EQ(options.LoadRowsType, "All");
  EXPECT_EQ(options.LoadRows, 0);
  EXPECT_EQ(options.SkipRows, 3);

  package.View->Shown = {"Part", 40, 3};
  controller.SaveSessionOptions();
  EXPECT_EQ(options.LoadRows, 40);

  options.LoadRowsType = "PART";
  options.LoadRows = 7;
  // Loading "PART" in upper case still shows the row controls and loads the count of 7.
  controller.LoadSessionOptions();
  EXPECT_TRUE(package.View->PartShown);
  EXPECT_EQ(package.View->Shown.RowCount, 7);
}

class TFakeMiscView final : public TConvertMiscView {
 public:
  std::int32_t Errors = 0;
  std::string Log;
  bool ReadOnly = false;
  std::int32_t ErrorsToAllow() const override { return Errors; }
  void SetErrorsToAllow(std::int32_t count) override { Errors = count; }
  std::string LogFile() const override { return Log; }
  void SetLogFile(const std::string& fileName) override { Log = fileName; }
  void SetLogFileReadOnly() override { ReadOnly = true; }
  void FocusLogFile() override {}
};

using TFakeMiscPackage = TFakePackage<TConvertMiscUIPackage, TFakeMiscView>;

TEST(MiscController, DefaultLogFileAndARefusedOne) {
  test::TempDir dir;
  test::TScriptedPrompt prompt;
  // The scope routes prompt messages into the scripted prompt, so they can be counted at the end
  // of the test.
  test::TPromptScope scope(prompt);
  TConvertMiscOptions options;
  TFakeMiscPackage package;
  TConvertMiscController controller;
  controller.SetOptions(&options);
  controller.Bind(&package);
  // Bind makes the log field read-only and fills it with a default yyyymmdd.log in a "Corvina"
  // folder. The file exists as soon as Bind returns.
  EXPECT_TRUE(package.View->ReadOnly);
  const std::string name = package.View->Log;
  EXPECT_EQ(std::filesystem::path(name).parent_path().filename(), "Corvina");
  EXPECT_EQ(std::filesystem::path(name).extension(), ".log");
  EXPECT_EQ(std::filesystem::path(name).stem().string().size(), 8U);  // yyyymmdd
  EXPECT_TRUE(std::filesystem::exists(name));

  package.View->Log = dir.File("gone/x.log");
  // A log in a missing folder is refused: the field is cleared and exactly one message is shown.
  controller.LogFileChosen();
  EXPECT_EQ(package.View->Log, "");
  ASSERT_EQ(prompt.Messages.size(), 1U);
  EXPECT_THAT(prompt.Messages[0], ::testing::StartsWith("Can not create log file \"" + dir.File("gone/x.log") + "\": "));

  package.View->Errors = 5;
  package.View->Log = dir.File("ok.log");
  controller.SaveSessionOptions();
  EXPECT_EQ(options.ErrorsToAllow, 5);
  EXPECT_EQ(options.LogFile, dir.File("ok.log"));
}

}  // namespace
}  // namespace corvina
