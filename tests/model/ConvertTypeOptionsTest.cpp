/*
 * Tests for TConvertTypeOptions, which splits a convert-type name into source and destination type
 * names and classifies the pair as one-to-one, N-to-one or N-to-N. The type keys round-trip
 * through an INI section, are read back from a session file with its section found automatically,
 * and are copied with the empty types filled in. Word helpers turn a set type into its base type
 * and into a plural noun for its items.
 */
#include <gtest/gtest.h>

#include "model/ConvertTypeOptions.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

// One table row: the convert type passed in, the source and destination parts expected from it,
// and the three kind flags expected.
struct KindCase {
  const char* convertType;
  const char* sourceType;
  const char* destType;
  bool oneToOne, nToOne, nToN;
};

TEST(TConvertTypeOptions, CreateFromConvertTypeSplitsAtTheFirstTo) {
  // For example, "TxtSetToTableSet" splits into "TxtSet" and "TableSet" and counts as N-to-N. A
  // name with no "To" stays whole as the source type with an empty destination, and it still
  // reports one-to-one.
  const KindCase cases[] = {
      {"TxtToTable", "Txt", "Table", true, false, false},
      {"TxtSetToTable", "TxtSet", "Table", false, true, false},
      {"TxtSetToTableSet", "TxtSet", "TableSet", false, false, true},
      {"TxtToTableSet", "Txt", "TableSet", false, false, false},  // none of the three kinds
      {"Txt", "Txt", "", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.convertType);
    const auto options = TConvertTypeOptions::CreateFromConvertType(c.convertType);
    EXPECT_EQ(options->ConvertType, c.convertType);
    EXPECT_EQ(options->SourceType, c.sourceType);
    EXPECT_EQ(options->DestType, c.destType);
    // The store type cannot be derived from the name, so a freshly created object leaves it empty.
    EXPECT_EQ(options->SourceStoreType, "");
    EXPECT_EQ(options->IsOneToOne(), c.oneToOne);
    EXPECT_EQ(options->IsNToOne(), c.nToOne);
    EXPECT_EQ(options->IsNToN(), c.nToN);
  }
}

TEST(TConvertTypeOptions, SavesInOrderAndLoadsBackEqual) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  auto options = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
  options->SourceStoreType = "File";
  options->SaveToFile(file, "Load");
  // The section is written with CRLF line ends and the keys in a fixed order: ConvertType,
  // SourceType, DestType, SourceStoreType.
  EXPECT_EQ(test::TempDir::Read(file),
            "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nSourceStoreType=File\r\n");
  TConvertTypeOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.IsSame(*options));
  loaded.DestType = "table";
  EXPECT_FALSE(loaded.IsSame(*options)) << "texts compare case-sensitively";
}

TEST(TConvertTypeOptions, LoadLeavesMissingKeysEmpty) {
  test::TempDir dir;
  TConvertTypeOptions options;
  options.ConvertType = "stale";
  // A key missing from the section is loaded as an empty text rather than leaving the earlier
  // value, so "stale" is cleared.
  options.LoadFromFile(dir.Write("s.ldr", "[Load]\r\nSourceType=Txt\r\n"), "Load");
  EXPECT_EQ(options.ConvertType, "");
  EXPECT_EQ(options.SourceType, "Txt");
}

TEST(TConvertTypeOptions, CreateFromFile) {
  test::TempDir dir;
  // The section header "[LOAD]" is matched despite its case and despite an unrelated "[Convert]"
  // section before it. The next two files give nullptr: one has no known section, and one has a
  // Load section but no DestType key.
  const auto good = TConvertTypeOptions::CreateFromFile(dir.Write(
      "a.ldr", "[Convert]\r\nX=1\r\n[LOAD]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"));
  ASSERT_NE(good, nullptr);
  // DescribeTypes lists all four keys, and an empty store type still appears with nothing after
  // its colon.
  EXPECT_EQ(good->DescribeTypes(), "ConvertType: TxtToTable, SourceType: Txt, DestType: Table, SourceStoreType: ");
  EXPECT_EQ(TConvertTypeOptions::CreateFromFile(dir.Write("b.ldr", "[Other]\r\nSourceType=Txt\r\nDestType=Table\r\n")),
            nullptr);
  EXPECT_EQ(TConvertTypeOptions::CreateFromFile(dir.Write("c.ldr", "[Load]\r\nConvertType=Txt\r\nSourceType=Txt\r\n")),
            nullptr);
}

TEST(TConvertTypeOptions, ReadSourceStoreTypeReadsOnlyThatKey) {
  test::TempDir dir;
  TConvertTypeOptions options;
  options.SourceType = "kept";
  // Only a file name is given, with no section; the value is still found in the Load section, and
  // no other field changes.
  options.ReadSourceStoreType(dir.Write("a.ldr", "[Load]\r\nSourceType=Txt\r\nSourceStoreType=Url\r\n"));
  EXPECT_EQ(options.SourceStoreType, "Url");
  EXPECT_EQ(options.SourceType, "kept");
}

TEST(TConvertTypeOptions, CopyFillsEmptyTypesFromTheConvertType) {
  TConvertTypeOptions options;
  options.ConvertType = "TxtSetToTable";
  options.DestType = "Other";
  options.SourceStoreType = "Url";
  // Copy fills an empty SourceType from the convert type ("TxtSetToTable" gives "TxtSet"), keeps a
  // DestType that was already set, and carries the store type over.
  const auto copy = options.Copy();
  EXPECT_EQ(copy->SourceType, "TxtSet");
  EXPECT_EQ(copy->DestType, "Other");
  EXPECT_EQ(copy->SourceStoreType, "Url");
}

TEST(TConvertTypeOptions, TypeWords) {
  // SetBaseType drops a trailing "Set" and leaves other names unchanged. ItemKindWord gives
  // "tables" or "collections" for those set types and "files" for "Table".
  EXPECT_EQ(TConvertTypeOptions::SetBaseType("TxtSet"), "Txt");
  EXPECT_EQ(TConvertTypeOptions::SetBaseType("Table"), "Table");
  EXPECT_EQ(TConvertTypeOptions::ItemKindWord("TableSet"), "tables");
  EXPECT_EQ(TConvertTypeOptions::ItemKindWord("MongoCollectionSet"), "collections");
  EXPECT_EQ(TConvertTypeOptions::ItemKindWord("Table"), "files");
}

}  // namespace
}  // namespace corvina
