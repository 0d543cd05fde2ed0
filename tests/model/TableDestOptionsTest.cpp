/*
 * Tests TTableDestOptions and TDestTableOptions without a database. They check the exact order of
 * keys written to a session section, and that load types are saved as numbers 0 to 3 and refused
 * when the number is anything else. They cover older key names, the DestFields mapping text with
 * its separators and checks, sameness and the destination's names. The last test shows the errors
 * PrepareConvert gives with no table or no connection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "model/TableDestOptions.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(TTableDestOptions, WritesItsKeysInOrder) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  TTableDestOptions options;
  options.SchemaOptions().DestSchema = "shop";
  options.TableOptions().DestTable = "orders";
  options.TableOptions().LoadType = "Upsert";
  options.TableOptions().UpdateKey = "id";
  options.TableOptions().SaveToSql = true;
  options.TableOptions().SaveToSqlFile = "/out/orders_#yyyy#.sql";
  options.TableOptions().SqlToSqlEncoding = "UTF-8";
  options.MappedFields = {"id", "placed", "note"};
  options.DateFormats.Set("placed", "dd/mm/yyyy");
  options.NullIfValues.Set("note", "NA");
  options.TableStruct().FieldDBTypes().Set("id", "int(11)");
  options.TableStruct().FieldDBTypes().Set("placed", "date");
  options.TableStruct().FieldDBTypes().Set("note", "varchar(50)");
  options.SaveToFile(file, "Load");
  // Upsert is stored as 3, Connections is left out at its default, and each DestFields entry takes
  // its type from the table structure.
  EXPECT_EQ(test::TempDir::Read(file),
            "[Load]\r\nDestSchema=shop\r\nDestTable=orders\r\nLoadType=3\r\nUpdateKey=id\r\nSaveToSql=1\r\n"
            "SaveToSqlFile=/out/orders_#yyyy#.sql\r\nSqlToSqlEncoding=UTF-8\r\n"
            "DestFields=id#int(11)##|placed#date#dd/mm/yyyy#|note#varchar(50)##NA\r\n");
  TTableDestOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.IsSame(options));
  EXPECT_THAT(loaded.MappedFields, ElementsAre("id", "placed", "note"));
  EXPECT_EQ(loaded.DateFormats.Value("placed"), "dd/mm/yyyy");
  // An empty date format is not stored, so "id" has no entry at all.
  EXPECT_FALSE(loaded.DateFormats.Contains("id"));
  EXPECT_EQ(loaded.NullIfValues.Value("note"), "NA");
  EXPECT_EQ(loaded.NullIfValues.Count(), 1u);
}

TEST(TTableDestOptions, LoadTypesAreSavedAsNumbers) {
  // The four names give 0 to 3 and an empty type gives 0. "append" in lower case and "Struct Only"
  // write no key, and reading a section with no key gives Append even over an earlier "Replace".
  const struct {
    const char* loadType;
    const char* saved;   // the LoadType line, empty for none
    const char* loaded;  // starting from "Replace"
  } cases[] = {
      {"Append", "LoadType=0", "Append"}, {"Replace", "LoadType=1", "Replace"}, {"Update", "LoadType=2", "Update"},
      {"Upsert", "LoadType=3", "Upsert"}, {"", "LoadType=0", "Append"},         {"append", "", "Replace"},
      {"Struct Only", "", "Replace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadType);
    test::TempDir dir;
    const std::string file = dir.File("s.ldr");
    TDestTableOptions options;
    options.LoadType = c.loadType;
    options.SaveToFile(file, "Load");
    const std::string text = test::TempDir::Read(file);
    if (*c.saved != '\0') {
      EXPECT_THAT(text, HasSubstr(std::string(c.saved) + "\r\n"));
    } else {
      EXPECT_THAT(text, ::testing::Not(HasSubstr("LoadType=")));
    }
    TDestTableOptions loaded;
    loaded.LoadType = "Replace";
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.LoadType, *c.saved != '\0' ? c.loaded : "Append");  // no key: the default 0
  }
}

// A load type that is not one of the four is refused: running it as some other type would
// change what happens to the table.
TEST(TTableDestOptions, LoadTypeNumbersReadBackAndOthersAreRefused) {
  // An empty value or a missing key gives Append. Values out of range, negative, not a number or
  // with trailing text throw.
  const struct {
    const char* value;
    const char* loaded;  // nullptr: refused
  } cases[] = {{"0", "Append"}, {"1", "Replace"},    {"2", "Update"}, {"3", "Upsert"},
               {"", "Append"},  {nullptr, "Append"}, {"4", nullptr},  {"99", nullptr},
               {"-1", nullptr}, {"abc", nullptr},    {"1x", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "missing");
    test::TempDir dir;
    const std::string text = c.value != nullptr ? std::string("LoadType=") + c.value + "\r\n" : "";
    const std::string file = dir.Write("s.ldr", "[Load]\r\n" + text);
    TDestTableOptions options;
    options.LoadType = "Replace";
    if (c.loaded != nullptr) {
      options.LoadFromFile(file, "Load");
      EXPECT_EQ(options.LoadType, c.loaded);
    } else {
      EXPECT_THAT([&] { options.LoadFromFile(file, "Load"); },
                  ThrowsMessage<Error>(StrEq("The session file \"" + file + "\" has an invalid value: LoadType=" +
                                             c.value + " (a whole number from 0 to 3 is expected).")));
    }
  }
}

TEST(TTableDestOptions, UpdateWithoutAKeyLoadsWithAnEmptyKey) {
  test::TempDir dir;
  TTableDestOptions options;
  // Update without a key loads; the missing key is only refused later, by PrepareConvert.
  options.LoadFromFile(dir.Write("s.ldr", "[Load]\r\nDestTable=t\r\nLoadType=2\r\n"), "Load");
  EXPECT_EQ(options.TableOptions().LoadType, "Update");
  EXPECT_EQ(options.TableOptions().UpdateKey, "");
}

TEST(TTableDestOptions, AKeyNoLongerUsedDoesNotComeBack) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  TDestTableOptions options;
  options.LoadType = "Update";
  options.UpdateKey = "id";
  options.SaveToFile(file, "Load");
  options.LoadType = "Append";
  options.UpdateKey.clear();
  // The second save rewrites the section, so the UpdateKey line from the first save is gone.
  options.SaveToFile(file, "Load");
  EXPECT_THAT(test::TempDir::Read(file), ::testing::Not(HasSubstr("UpdateKey")));
  TDestTableOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.IsSame(options));
}

// Connections is written only when it is not the default, and read back.
TEST(TTableDestOptions, ConnectionsAreSavedOnlyWhenMoreThanOne) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  TDestTableOptions options;
  options.LoadType = "Append";
  // 4 is written and read back; 1 is left out and still reads back as 1.
  for (const std::int32_t connections : {4, 1}) {
    SCOPED_TRACE(connections);
    options.Connections = connections;
    options.SaveToFile(file, "Load");
    EXPECT_EQ(test::TempDir::Read(file).find("Connections=4") != std::string::npos, connections == 4);
    TDestTableOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.Connections, connections);
    EXPECT_TRUE(loaded.IsSame(options));
  }
}

TEST(TTableDestOptions, OlderKeysAreReadWhenTheNewOnesAreEmpty) {
  test::TempDir dir;
  TTableDestOptions options;
  options.SchemaOptions().DestSchema = "from the connection";
  // The old keys use commas: "a" has four parts with a date format, "b" has three: name, type and
  // NULL text.
  options.LoadFromFile(
      dir.Write("s.ldr", "[Load]\r\nSchema=old_s\r\nTable=old_t\r\nFields=a,varchar(50),dd/mm/yyyy,NA|b,int,N\r\n"),
      "Load");
  EXPECT_EQ(options.SchemaOptions().DestSchema, "old_s");
  EXPECT_EQ(options.TableOptions().DestTable, "old_t");
  EXPECT_THAT(options.MappedFields, ElementsAre("a", "b"));
  EXPECT_EQ(options.DateFormats.Value("a"), "dd/mm/yyyy");
  EXPECT_EQ(options.NullIfValues.Value("a"), "NA");
  EXPECT_FALSE(options.DateFormats.Contains("b"));  // three parts: name, type, NULL text
  EXPECT_EQ(options.NullIfValues.Value("b"), "N");

  TTableDestOptions missing;
  missing.SchemaOptions().DestSchema = "from the connection";
  missing.LoadFromFile(dir.Write("t.ldr", "[Load]\r\nDestTable=t\r\n"), "Load");
  // With no schema key, DestSchema becomes empty rather than keeping the earlier value.
  EXPECT_EQ(missing.SchemaOptions().DestSchema, "");
}

TEST(TTableDestOptions, PartSeparatorIsTheHashWhenThereIsOne) {
  const struct {
    const char* text;
    const char* name;
    const char* date;
    const char* null;
  } cases[] = {
      {"a#decimal(18,2)#yyyy-mm-dd#-", "a", "yyyy-mm-dd", "-"},
      {"a*text*x", "a", "", "x"},
      {"a,text,,", "a", "", ""},
      {"a#t#f#n#extra", "a", "f", "n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTableDestOptions options;
    options.ParseDestFields(c.text);
    EXPECT_THAT(options.MappedFields, ElementsAre(c.name));
    EXPECT_EQ(options.DateFormats.Value(c.name), c.date);
    EXPECT_EQ(options.NullIfValues.Value(c.name), c.null);
  }
}

TEST(TTableDestOptions, AnEntryOfFewerThanThreePartsFailsToLoad) {
  TTableDestOptions options;
  // An entry of two parts throws; empty text leaves the mapping as it was.
  EXPECT_THAT([&] { options.ParseDestFields("a#int##|b#int"); },
              ThrowsMessage<Error>(StrEq("TTableDestOptions.LoadFromFile, Parse Fields Error.")));
  options.MappedFields = {"kept"};
  options.ParseDestFields("");
  EXPECT_THAT(options.MappedFields, ElementsAre("kept"));
}

TEST(TTableDestOptions, SeparatorsInTheMappingCannotBeSaved) {
  const struct {
    const char* name;
    const char* field;
    const char* date;
    const char* null;
    const char* message;
  } cases[] = {
      {"BarInName", "a|b", "", "",
       "Cannot save the field mapping: the field name \"a|b\" holds \"|\", \"#\" or \",\", which separate the "
       "entries of \"DestFields\" in the session file"},
      {"HashInName", "a#b", "", "",
       "Cannot save the field mapping: the field name \"a#b\" holds \"|\", \"#\" or \",\", which separate the "
       "entries of \"DestFields\" in the session file"},
      {"CommaInName", "a,b", "", "",
       "Cannot save the field mapping: the field name \"a,b\" holds \"|\", \"#\" or \",\", which separate the "
       "entries of \"DestFields\" in the session file"},
      {"HashInNullText", "c", "", "#N/A",
       "Cannot save the field mapping: the NULL text of field \"c\" holds \"|\" or \"#\", which separate the "
       "entries of \"DestFields\" in the session file"},
      {"BarInDateFormat", "d", "dd|mm", "",
       "Cannot save the field mapping: the date format of field \"d\" holds \"|\" or \"#\", which separate the "
       "entries of \"DestFields\" in the session file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTableDestOptions options;
    options.MappedFields = {"fine", c.field};
    if (*c.date != '\0') options.DateFormats.Set(c.field, c.date);
    if (*c.null != '\0') options.NullIfValues.Set(c.field, c.null);
    EXPECT_THAT([&] { options.CheckSavable(); }, ThrowsMessage<Error>(StrEq(c.message)));
  }
  TTableDestOptions fine;
  fine.MappedFields = {"a b", "c-d"};
  fine.NullIfValues.Set("a b", "N/A, none");
  EXPECT_NO_THROW(fine.CheckSavable());
}

TEST(TTableDestOptions, ColumnTypesWithSeparatorsAreWrittenWithoutThem) {
  TTableDestOptions options;
  options.MappedFields = {"kind"};
  options.TableStruct().FieldDBTypes().Set("kind", "enum('a|b','c#d')");
  // The separators are dropped from the type text, so reading it back still gives one field.
  EXPECT_EQ(options.DestFieldsText(), "kind#enum('ab','cd')##");
  TTableDestOptions loaded;
  loaded.ParseDestFields(options.DestFieldsText());
  EXPECT_THAT(loaded.MappedFields, ElementsAre("kind"));
}

TEST(TTableDestOptions, SameComparesSchemaTableOptionsAndMapping) {
  TTableDestOptions a;
  TTableDestOptions b;
  // IsSame covers the table options, the NULL texts (even an empty one) and the mapped fields.
  EXPECT_TRUE(a.IsSame(b));
  b.TableOptions().SqlToSqlEncoding = "UTF-8";
  EXPECT_FALSE(a.IsSame(b));
  b.TableOptions().SqlToSqlEncoding.clear();
  b.NullIfValues.Set("x", "");
  EXPECT_FALSE(a.IsSame(b));
  b.NullIfValues.Clear();
  b.MappedFields = {"x"};
  EXPECT_FALSE(a.IsSame(b));
}

TEST(TTableDestOptions, NamesOfTheDestination) {
  TTableDestOptions options;
  EXPECT_EQ(options.Description(), "");
  options.TableOptions().DestTable = " orders ";
  // Blanks around the table name are trimmed.
  EXPECT_EQ(options.ItemName(), "orders");
  EXPECT_EQ(options.Description(), "orders");
  options.SchemaOptions().DestSchema = "shop";
  EXPECT_EQ(options.Description(), "shop.orders");
  // The DB part is empty because no connection is set.
  EXPECT_EQ(options.Title(), "DB: , Table: shop.orders");
  EXPECT_TRUE(options.TransfersData());
}

TEST(TTableDestOptions, PreparingWithoutADestinationConnectionFails) {
  TTableDestOptions options;
  // The table is checked first, then the connection.
  EXPECT_THAT([&] { options.PrepareConvert(); }, ThrowsMessage<Error>(StrEq("No destination table is set")));
  options.TableOptions().DestTable = "orders";
  EXPECT_THAT([&] { options.PrepareConvert(); },
              ThrowsMessage<Error>(StrEq("Not connected to the destination database of table orders")));
}

}  // namespace
}  // namespace corvina
