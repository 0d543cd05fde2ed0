/*
 * Tests TTableStruct's guessing of field types and date formats from sample rows, its reset, its
 * type-name output, and the static map from field type names to MySQL column types. The fixture
 * registers the load classes and sets the DB type to Mysql. Column turns a list of values into
 * one-column sample rows. Tests that use the static default field type clear it before or after
 * use.
 */
#include "tables/TableStruct.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "load/LoadTestSupport.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TableStructTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterLoadClasses();
    FTable.SetDBType("Mysql");
  }
  TTableStruct FTable;
};

TSampleRows Column(std::vector<std::string> values) {
  TSampleRows rows;
  // Each value becomes a row of its own holding one cell.
  for (std::string& v : values) rows.push_back({std::move(v)});
  return rows;
}

TEST_F(TableStructTest, FieldTypesFromSamples) {
  struct Row {
    const char* name;
    std::vector<std::string> values;
    TFieldType expected;
  };
  const std::string longText(300, 'x');
  // N/A and empty cells are passed over when typing. 3000000000 exceeds a 32-bit int and so
  // becomes ftFloat. Leading zeros keep a value as text, but a lone 0 before the point does not.
  // One 300-character value makes the column ftMemo despite the dates around it.
  const Row rows[] = {
      {"integerWithBlanks", {"12", "N/A", ""}, TFieldType::ftInteger},
      {"onlyBlanks", {"", "N/A"}, TFieldType::ftString},
      {"float", {"1.5", "2"}, TFieldType::ftFloat},
      {"bigWholeNumbers", {"3000000000", "4000000000"}, TFieldType::ftFloat},
      {"longTextWinsOverDates", {"2020-01-31", longText, "2020-02-01"}, TFieldType::ftMemo},
      {"datesWithoutTime", {"31/01/2020", "01/02/2020"}, TFieldType::ftDate},
      {"datesWithTime", {"2020-01-31 10:20:30", "2020-02-01 11:00:00"}, TFieldType::ftDateTime},
      {"postCodesWithLeadingZeros", {"08075", "10115"}, TFieldType::ftString},
      {"decimalsWithLeadingZeros", {"007.5", "1.5"}, TFieldType::ftString},
      {"zeroAndZeroPointFive", {"0", "0.5"}, TFieldType::ftFloat},
      {"text", {"abc", "12"}, TFieldType::ftString},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh table per row keeps one row's field types out of the next.
    TTableStruct table;
    table.SetDBType("Mysql");
    table.SetFieldNames({"c"});
    table.ReadSourceSampleForFieldTypes(Column(row.values));
    // Types are compared by name, so a failure prints readable type names.
    EXPECT_EQ(FieldTypeName(table.FieldTypes().Value("c")), FieldTypeName(row.expected));
  }
}

TEST_F(TableStructTest, SampleReadersNameAMissingColumn) {
  FTable.SetFieldNames({"a", "b"});
  const TSampleRows rows = Column({"1"});
  // Field b has index 1 but the rows have one column. Each reader names itself, the field, its
  // index and the column count in its message.
  EXPECT_THAT([&] { FTable.ReadSourceSampleForFieldTypes(rows); },
              ThrowsMessage<Error>(StrEq("TTableStruct.ReadSourceSampleForFieldTypes, FieldName: b FieldIndex: 1 >  "
                                         "Source Column Count: 1 - 1")));
  EXPECT_THAT([&] { FTable.ReadSourceSampleForToFile(rows); },
              ThrowsMessage<Error>(StrEq("TTableStruct.ReadSourceSampleForToFile, FieldName: b FieldIndex: 1 >  "
                                         "Source Column Count: 1 - 1")));
  // Per the next test, ReadSourceSample looks only at fields whose format is auto detect, so b
  // needs one to reach the missing column.
  FTable.DateFormats().Set("b", "Auto Detect");
  EXPECT_THAT([&] { FTable.ReadSourceSample(rows); },
              ThrowsMessage<Error>(StrEq("TTableStruct.ReadSourceSample, FieldName: b FieldIndex: 1 >  "
                                         "Source Column Count: 1 - 1")));
}

TEST_F(TableStructTest, ReadSourceSampleResolvesAutoDetectOnly) {
  FTable.SetFieldNames({"d", "e"});
  // The auto detect marker is matched without regard to case.
  FTable.DateFormats().Set("d", "auto detect");
  FTable.DateFormats().Set("e", "%d.%m.%Y");
  EXPECT_TRUE(FTable.HasAutoDetectDateFormat());
  // 31 cannot be a month, so d resolves day first to %d/%m/%Y, and e keeps the format it was
  // given.
  FTable.ReadSourceSample({{"31/01/2020", "x"}, {"15/02/2020", "y"}});
  EXPECT_EQ(FTable.DateFormats().Value("d"), "%d/%m/%Y");
  EXPECT_EQ(FTable.DateFormats().Value("e"), "%d.%m.%Y");
  EXPECT_FALSE(FTable.HasAutoDetectDateFormat());
}

TEST_F(TableStructTest, ReadSourceSampleForToFileFindsDatesAndNumbers) {
  FTable.SetFieldNames({"d", "n", "s", "m"});
  FTable.DateFormats().Set("s", "%Y");
  // Only d ends with a date format. The format set on s is gone afterwards, since abc and def are
  // not dates. 202001 counts as a number.
  FTable.ReadSourceSampleForToFile({{"2020-01-31", "1.5", "abc", "202001"}, {"2020-02-01", "-2", "def", "202002"}});
  EXPECT_EQ(FTable.DateFormats().Count(), 1U);
  EXPECT_EQ(FTable.DateFormats().Value("d"), "%Y-%m-%d");
  EXPECT_THAT(FTable.NumberFields().Names(), ElementsAre("n", "m"));
}

TEST_F(TableStructTest, ClearStructEmptiesEverything) {
  FTable.SetSchemaName("s");
  FTable.SetTableName("t");
  FTable.SetLoadType("Append");
  FTable.SetUpdateKey("k");
  FTable.SetFieldNames({"a"});
  FTable.FieldTypes().Set("a", TFieldType::ftInteger);
  FTable.NumberFields().Add("a");
  // ClearStruct resets LoadType to Replace rather than to empty.
  FTable.ClearStruct();
  EXPECT_EQ(FTable.SchemaName(), "");
  EXPECT_EQ(FTable.TableName(), "");
  EXPECT_EQ(FTable.UpdateKey(), "");
  EXPECT_EQ(FTable.LoadType(), "Replace");
  EXPECT_TRUE(FTable.FieldNames().empty());
  EXPECT_TRUE(FTable.FieldTypes().Empty());
  EXPECT_TRUE(FTable.NumberFields().Empty());
}

TEST_F(TableStructTest, FieldTypeNamesAndDateFields) {
  FTable.SetFieldNames({"A", "b"});
  // Setting "a" reaches field "A", so field type keys ignore case. A field with no type prints
  // ftUnknown.
  FTable.FieldTypes().Set("a", TFieldType::ftDate);
  EXPECT_THAT(FTable.FieldTypeNames(), ElementsAre("A=ftDate", "b=ftUnknown"));
  EXPECT_TRUE(FTable.IsDateField("A"));
  EXPECT_FALSE(FTable.IsDateField("b"));
}

TEST(TableStructFieldTypeMap, EveryTypeNameMaps) {
  TTableStruct::SetDefaultFieldType({});
  struct Row {
    const char* typeName;
    const char* columnType;
  };
  // ftInteger maps to bigint, not int, and ftSmallint falls to varchar(255) like ftUnknown.
  const Row rows[] = {{"ftInteger", "bigint"},     {"ftLargeint", "bigint"},  {"ftBytes", "binary"},
                      {"ftBoolean", "boolean"},    {"ftString", "varchar(255)"}, {"ftDateTime", "datetime"},
                      {"ftDate", "date"},          {"ftTime", "time"},        {"ftTimeStamp", "timestamp"},
                      {"ftFloat", "float"},        {"ftBlob", "longblob"},    {"ftWideString", "varchar(255)"},
                      {"ftMemo", "longtext"},      {"ftUnknown", "varchar(255)"}, {"ftSmallint", "varchar(255)"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typeName);
    EXPECT_EQ(TTableStruct::MapFieldType(row.typeName), row.columnType);
  }
  // The default replaces only ftString's mapping; ftWideString stays varchar(255).
  TTableStruct::SetDefaultFieldType("varchar(100)");
  EXPECT_EQ(TTableStruct::MapFieldType("ftString"), "varchar(100)");
  EXPECT_EQ(TTableStruct::MapFieldType("ftWideString"), "varchar(255)");
  TTableStruct::SetDefaultFieldType({});
}

TEST_F(TableStructTest, ManyWideColumnsBecomeText) {
  TTableStruct::SetDefaultFieldType({});
  const auto columns = [](int n) {
    std::vector<std::string> list;
    for (int i = 0; i < n; ++i) list.push_back("c" + std::to_string(i) + "=ftString");
    return list;
  };
  // MapFieldTypes takes and returns name=type strings. At 40 string columns they stay
  // varchar(255), while at 90 every one becomes text.
  const std::vector<std::string> forty = FTable.MapFieldTypes(columns(40));
  EXPECT_EQ(forty.front(), "c0=varchar(255)");
  const std::vector<std::string> ninety = FTable.MapFieldTypes(columns(90));
  EXPECT_EQ(ninety.front(), "c0=text");
  EXPECT_EQ(ninety.back(), "c89=text");
}

}  // namespace
}  // namespace corvina
