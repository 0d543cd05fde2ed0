/*
 * Tests for the item map options, which join a source set to a destination set. The N-to-1 map
 * counts the items of the source set, and selecting an item prepares that source item and marks
 * the destination as a part of an N-to-1 run, flagging the first and last items. The 1-to-1 map
 * prepares and marks nothing. Map options save nothing and always compare as the same.
 */
#include <gtest/gtest.h>

#include "ModelFakes.h"
#include "model/DestOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceSetOptions.h"

namespace corvina {
namespace {

// A set of n items that records which item was made current.
class TCountingSourceSet final : public TSourceSetOptions {
 public:
  // Current stays at -1 until PrepareItem is called, which lets a test see whether a map selected
  // any item.
  explicit TCountingSourceSet(std::int32_t count) : TSourceSetOptions("Txt"), FCount(count) {}
  std::int32_t ItemCount() const override { return FCount; }
  std::string ItemName(std::int32_t index) const override { return "item" + std::to_string(index); }
  void PrepareItem(std::int32_t index) override { Current = index; }
  std::int32_t Current = -1;

 private:
  std::int32_t FCount;
};

struct MarkCase {
  std::int32_t count;
  std::int32_t index;
  bool first;
  bool last;
};

TEST(TNTo1ItemMapOptions, MarksTheFirstAndTheLastItemOfTheRun) {
  // Item 0 is first and item count-1 is last, so a set of a single item is both first and last.
  const MarkCase cases[] = {
      {4, 0, true, false}, {4, 1, false, false}, {4, 2, false, false}, {4, 3, false, true}, {1, 0, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, item " + std::to_string(c.index));
    TCountingSourceSet sourceSet(c.count);
    T1ItemDestSetOptions destSet("Table");
    destSet.SetDestOptions(std::make_unique<test::TMemoryDestOptions>());
    TNTo1ItemMapOptions map;
    map.SetSourceSet(&sourceSet);
    map.SetDestSet(&destSet);
    EXPECT_EQ(map.ItemCount(), c.count);
    map.SelectItem(c.index);
    EXPECT_EQ(sourceSet.Current, c.index);
    EXPECT_TRUE(destSet.DestOptions().IsNTo1Part());
    EXPECT_EQ(destSet.DestOptions().IsFirstItem(), c.first);
    EXPECT_EQ(destSet.DestOptions().IsLastItem(), c.last);
  }
}

// Even after SelectItem(0), the 1-to-1 map prepares no source item and leaves the destination
// unmarked.
TEST(T1To1ItemMapOptions, SelectsNothingAndMarksNothing) {
  TCountingSourceSet sourceSet(1);
  T1ItemDestSetOptions destSet("Table");
  destSet.SetDestOptions(std::make_unique<test::TMemoryDestOptions>());
  T1To1ItemMapOptions map;
  map.SetSourceSet(&sourceSet);
  map.SetDestSet(&destSet);
  map.SelectItem(0);
  EXPECT_EQ(sourceSet.Current, -1);
  EXPECT_FALSE(destSet.DestOptions().IsNTo1Part());
  EXPECT_EQ(map.ItemCount(), 1);
}

// IsSame is true even between the two different map classes.
TEST(TItemMapOptions, SavesNothingAndIsAlwaysTheSame) {
  TNTo1ItemMapOptions a;
  T1To1ItemMapOptions b;
  EXPECT_TRUE(a.IsSame(b));
  a.SaveToFile("/nonexistent/folder/s.ldm", "Load");  // writes nothing, so cannot fail
}

}  // namespace
}  // namespace corvina
