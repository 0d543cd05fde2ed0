/*
 * Tests TSqlCreator, which turns a TTableStruct's fields into MySQL statement text, parameter
 * names, value expressions, inline literals and typed parameter values. Each fixture test fills
 * field names and per-field settings such as types, date formats, null markers and the update key.
 * It then points the creator at the table and calls Prepare, after which names and expressions can
 * be read. The load type is read when a statement is asked for, so changing it after Prepare still
 * takes effect. Literal and FillLiteral build escaped SQL text, while ParamValue yields values for
 * bound parameters.
 */
#include "load/SqlCreator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "load/LoadTestSupport.h"
#include "tables/TableStruct.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class SqlCreatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterLoadClasses();
    // Every expectation below uses MySQL backquote quoting and str_to_date, following this
    // database type.
    FTable.SetDBType("Mysql");
    FTable.SetSchemaName("shop");
    FTable.SetTableName("orders");
  }

  // Fields with their types; the creator is prepared afterwards.
  void Define(const std::vector<std::pair<std::string, TFieldType>>& fields) {
    std::vector<std::string> names;
    for (const auto& [name, type] : fields) {
      names.push_back(name);
      FTable.FieldTypes().Set(name, type);
    }
    FTable.SetFieldNames(names);
    // The creator is given the table's address, so later changes to FTable, such as SetLoadType in
    // StatementForModeFollowsTheLoadType, are seen by it.
    FCreator.SetTableStruct(&FTable);
    // Prepare runs after all names and types are set; a test that changes a date format must call
    // Prepare again, as ExpressionTemplatesAreCheckedBeforeUse does.
    FCreator.Prepare();
  }

  TTableStruct FTable;
  TSqlCreator FCreator;
};

TEST_F(SqlCreatorTest, ParameterNamesAreCleanedAndKeptApart) {
  Define({{"Order Date", TFieldType::ftString},
          {"Order-Date", TFieldType::ftString},
          {"a,b=c+d;e", TFieldType::ftString},
          {"x/y", TFieldType::ftString},
          {"\xC3\xA4rger $1", TFieldType::ftString}});
  // Parameter names are p_ plus the name with each disallowed character turned into an underscore,
  // plus _0.
  EXPECT_EQ(FCreator.ParamName(0), "p_Order_Date_0");
  // Order-Date cleans to the same name as Order Date, so the second one gets a _001 suffix to keep
  // the two apart.
  EXPECT_EQ(FCreator.ParamName(1), "p_Order_Date_0_001");
  EXPECT_EQ(FCreator.ParamName(2), "p_a_b_c_d_e_0");
  // Only the part before the slash is kept, so x/y gives p_x_0.
  EXPECT_EQ(FCreator.ParamName(3), "p_x_0");
  // Multibyte characters are kept, while the space and the dollar sign each become an underscore,
  // giving two in a row.
  EXPECT_EQ(FCreator.ParamName(4), "p_\xC3\xA4rger__1_0");
}

TEST_F(SqlCreatorTest, ParameterNamesAreCutToTwentyEightCharacters) {
  Define({{std::string(40, 'a'), TFieldType::ftString}, {std::string(41, 'a'), TFieldType::ftString}});
  // p_ plus the name is cut to 28 characters before _0 is added: 2 + 26 letters + 2 gives 30.
  EXPECT_EQ(FCreator.ParamName(0), "p_" + std::string(26, 'a') + "_0");
  // The 41-letter name cuts to the same 30-character name, so a unique one is made within 30
  // characters: the _001 suffix needs 4, leaving p_ and 24 letters.
  EXPECT_EQ(FCreator.ParamName(1), "p_" + std::string(24, 'a') + "_001");
}

TEST(SqlCreatorMakeUniqueName, CountsOnFromANumericTail) {
  struct Row {
    const char* name;
    std::string input;
    int max;
    int width;
    std::string expected;
  };
  // A name with room gets _001 appended; a name already at the limit with a 4-character numeric
  // tail counts on (_007 to _008); a non-numeric tail is overwritten with _001; at a 64-character
  // limit, 60 letters remain before _001.
  const Row rows[] = {
      {"short", "p_a_0", 30, 4, "p_a_0_001"},
      {"longTailNumber", std::string(26, 'x') + "_007", 30, 4, std::string(26, 'x') + "_008"},
      {"longTailText", std::string(26, 'x') + "abcd", 30, 4, std::string(26, 'x') + "_001"},
      {"fieldNames", std::string(64, 'f'), 64, 4, std::string(60, 'f') + "_001"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TSqlCreator::MakeUniqueName(row.input, row.max, row.width), row.expected);
  }
}

TEST_F(SqlCreatorTest, StatementsHaveTheirExactText) {
  FTable.SetUpdateKey("id");
  Define({{"name", TFieldType::ftString}, {"qty", TFieldType::ftInteger}, {"id", TFieldType::ftInteger}});
  // Spacing and the \r\n breaks are part of the expected text, so any change to statement layout
  // must be matched here.
  EXPECT_EQ(FCreator.InsertParamSql(),
            "insert into `shop`.`orders` (`name`,`qty`,`id`) \r\n  values (:p_name_0,:p_qty_0,:p_id_0) ");
  // The update key id stays in the insert column list but is left out of the set list and used
  // alone in the where clause; the upsert's update list omits it in the same way.
  EXPECT_EQ(FCreator.UpdateSql(), "update `shop`.`orders` set `name`=:p_name_0,`qty`=:p_qty_0\r\nwhere `id`=:p_id_0 ");
  EXPECT_EQ(FCreator.UpsertSql(),
            "INSERT INTO `shop`.`orders` (`name`,`qty`,`id`)\r\nVALUES (:p_name_0,:p_qty_0,:p_id_0)\r\n"
            "ON DUPLICATE KEY UPDATE `name`=:p_name_0,`qty`=:p_qty_0");
  EXPECT_EQ(FCreator.TruncateSql(), "truncate table `shop`.`orders`");
  EXPECT_EQ(FCreator.DeleteAllSql(), "delete from `shop`.`orders`");
}

TEST_F(SqlCreatorTest, StatementForModeFollowsTheLoadType) {
  FTable.SetUpdateKey("id");
  Define({{"id", TFieldType::ftInteger}, {"name", TFieldType::ftString}});
  // UPDATE in upper case still selects the update statement, so the load type is matched without
  // regard to case; Replace loads with a plain insert.
  FTable.SetLoadType("UPDATE");
  EXPECT_EQ(FCreator.StatementForMode(), "update `shop`.`orders` set `name`=:p_name_0\r\nwhere `id`=:p_id_0 ");
  FTable.SetLoadType("Upsert");
  EXPECT_THAT(FCreator.StatementForMode(), HasSubstr("ON DUPLICATE KEY UPDATE `name`=:p_name_0"));
  FTable.SetLoadType("Replace");
  EXPECT_THAT(FCreator.StatementForMode(), HasSubstr("insert into"));
}

TEST_F(SqlCreatorTest, UpdateWithoutKeyHasNoWhereClause) {
  Define({{"name", TFieldType::ftString}});
  // With no update key the statement ends after the set list and its line break, with no where
  // clause.
  EXPECT_EQ(FCreator.UpdateSql(), "update `shop`.`orders` set `name`=:p_name_0\r\n");
}

TEST_F(SqlCreatorTest, NamesWithQuotesAreAlwaysQuoted) {
  FTable.SetSchemaName("");
  FTable.SetTableName("my `t`");
  Define({{"a`b 'c", TFieldType::ftString}});
  // A backquote inside a name is doubled within backquote quoting, and an empty schema drops the
  // schema prefix; in the parameter name, backquote, space and single quote each become an
  // underscore.
  EXPECT_EQ(FCreator.InsertSql(), "insert into `my ``t``` (`a``b 'c`) \r\n  values (:p_a_b__c_0) ");
}

TEST_F(SqlCreatorTest, DateFieldsUseStrToDateWithTheirFormat) {
  FTable.DateFormats().Set("day", "dd/mm/yyyy");
  FTable.DateFormats().Set("at", "%Y-%m-%d %H:%i:%s");
  FTable.DateFormats().Set("free", "auto detect");
  Define({{"day", TFieldType::ftDate}, {"at", TFieldType::ftDateTime}, {"free", TFieldType::ftDate}});
  // A dd/mm/yyyy style format is translated into str_to_date's % codes, a format already in %
  // codes is used unchanged, and auto detect leaves a bare placeholder.
  EXPECT_EQ(FCreator.ValueExpression(0), "str_to_date(:p_day_0,'%d/%m/%Y')");
  EXPECT_EQ(FCreator.ValueExpression(1), "str_to_date(:p_at_0,'%Y-%m-%d %H:%i:%s')");
  EXPECT_EQ(FCreator.ValueExpression(2), ":p_free_0");
}

TEST_F(SqlCreatorTest, FormatsDetectedPerRecordTravelWithEachValue) {
  FTable.DateFormats().Set("d", "detect per record");
  Define({{"d", TFieldType::ftDate}});
  // A per-record format travels as a second parameter named with an _f suffix, so each value can
  // carry its own format.
  EXPECT_EQ(FCreator.ValueExpression(0), "str_to_date(:p_d_0,:p_d_0_f)");
  EXPECT_EQ(FCreator.FormatParamName(0), "p_d_0_f");
  const std::string expression = FCreator.ValueExpression(0);
  // FillLiteral detects each value's format: day-first for 31/01/2021, ISO for 2021-02-01, and an
  // empty value turns the whole expression into null.
  EXPECT_EQ(FCreator.FillLiteral(expression, 0, "31/01/2021"), "str_to_date('31/01/2021','%d/%m/%Y')");
  EXPECT_EQ(FCreator.FillLiteral(expression, 0, "2021-02-01"), "str_to_date('2021-02-01','%Y-%m-%d')");
  EXPECT_EQ(FCreator.FillLiteral(expression, 0, ""), "null");
  std::string scratch;
  const TParamValue value = FCreator.ParamValue(0, "31.01.2021", scratch);
  EXPECT_EQ(value.Text, "31.01.2021");
  // ParamValue keeps the text as given and reports the format it detected for it.
  EXPECT_EQ(value.Format, "%d.%m.%Y");
}

TEST_F(SqlCreatorTest, ExpressionTemplatesAreCheckedBeforeUse) {
  FTable.DateFormats().Set("d", "cast(ParamName as date)");
  Define({{"d", TFieldType::ftDate}});
  // ParamName in a template is replaced by the field's placeholder.
  EXPECT_EQ(FCreator.ValueExpression(0), "cast(:p_d_0 as date)");

  struct Row {
    const char* name;
    const char* expression;
  };
  // Each template is rejected if it could end the statement, start a comment, use the parameter
  // twice or leave a quote open.
  const Row bad[] = {{"statementEnd", "ParamName); drop table t; select (1"},
                     {"comment", "ParamName -- x"},
                     {"hash", "ParamName # x"},
                     {"blockComment", "ParamName /* x */"},
                     {"twoParams", "concat(ParamName, ParamName)"},
                     {"openQuote", "concat(ParamName, ')"}};
  for (const Row& row : bad) {
    SCOPED_TRACE(row.name);
    FTable.DateFormats().Set("d", row.expression);
    // Prepare is where templates are checked, so the error message, which names the field and the
    // template, arises before any statement is built.
    EXPECT_THAT([&] { FCreator.Prepare(); },
                ThrowsMessage<Error>(StrEq(std::string("Invalid expression template for field d: ") + row.expression)));
  }
}

TEST_F(SqlCreatorTest, TextLiteralsAreEscapedWithBackslashesWithoutConnection) {
  Define({{"name", TFieldType::ftString}});
  // With no connection to escape through, a single quote becomes \' and a backslash becomes \\,
  // MySQL-style.
  EXPECT_EQ(FCreator.FillLiteral("(:p_name_0)", 0, "O'Brien\\x"), "('O\\'Brien\\\\x')");
  // The lower-case word null is written as SQL null rather than as quoted text.
  EXPECT_EQ(FCreator.FillLiteral("(:p_name_0)", 0, "null"), "(null)");
  EXPECT_TRUE(FCreator.EscapedWithoutConnection());
}

TEST_F(SqlCreatorTest, AValueNeverAltersAnotherFieldsPlaceholder) {
  Define({{"a", TFieldType::ftString}, {"ab", TFieldType::ftString}});
  std::string row = "(:p_a_0,:p_ab_0)";
  // The value for field 0 contains placeholder-like text, yet filling field 1 afterwards changes
  // only the real :p_ab_0 placeholder, not text that came from a value.
  row = FCreator.FillLiteral(row, 0, "x :p_ab_0 ' :p_a_0");
  row = FCreator.FillLiteral(row, 1, "y");
  EXPECT_EQ(row, "('x :p_ab_0 \\' :p_a_0','y')");
}

TEST_F(SqlCreatorTest, NumberLiteralsAreBareOnlyWhenPlain) {
  FTable.NullIfValues().Set("qty", "none");
  Define({{"qty", TFieldType::ftInteger}, {"price", TFieldType::ftBCD}});
  struct Row {
    const char* name;
    int field;
    const char* value;
    const char* literal;
  };
  // Parentheses and grouping commas are dropped, so (1,234) gives 1234; N/A, NaN, - and empty give
  // null even though price has no null marker; anything still not a number is quoted as text, so
  // it cannot end the statement; qty's marker none matches NONE.
  const Row rows[] = {
      {"parenthesised", 1, "(1,234)", "1234"},
      {"notAvailable", 1, "N/A", "null"},
      {"nan", 1, "NaN", "null"},
      {"dash", 1, "-", "null"},
      {"empty", 1, "", "null"},
      {"thousands", 1, "1,234.50", "1234.50"},
      {"notANumber", 1, "12 apples", "'12 apples'"},
      {"injection", 1, "1);drop table x;--", "'1);drop table x;--'"},
      {"nullMarker", 0, "NONE", "null"},
      {"integer", 0, "42", "42"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FCreator.Literal(row.field, row.value), row.literal);
  }
}

TEST_F(SqlCreatorTest, BlankDateReplacesTheWholeExpression) {
  FTable.DateFormats().Set("d", "dd/mm/yyyy");
  Define({{"id", TFieldType::ftInteger}, {"d", TFieldType::ftDate}});
  const std::string row = "(:p_id_0,str_to_date(:p_d_0,'%d/%m/%Y'))";
  // A zero date, even with a time part, replaces the whole str_to_date call with null and leaves
  // the other field's placeholder untouched.
  EXPECT_EQ(FCreator.FillLiteral(row, 1, "0000-00-00 00:00:00.0"), "(:p_id_0,null)");
  // Blanks around a date value are trimmed before it is quoted.
  EXPECT_EQ(FCreator.FillLiteral(row, 1, " 31/01/2021 "), "(:p_id_0,str_to_date('31/01/2021','%d/%m/%Y'))");
}

TEST_F(SqlCreatorTest, BooleansReadWordsAndNumbersAlike) {
  Define({{"flag", TFieldType::ftBoolean}});
  struct Row {
    const char* name;
    const char* value;
    const char* literal;
  };
  // yes, Y, TRUE and 1 give 1; no and 0 give 0; empty and N/A give null; any other word throws.
  const Row rows[] = {{"yes", "yes", "1"}, {"upperY", "Y", "1"}, {"no", "no", "0"}, {"one", "1", "1"},
                      {"zero", "0", "0"},  {"empty", "", "null"}, {"na", "N/A", "null"}, {"trueWord", "TRUE", "1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FCreator.Literal(0, row.value), row.literal);
  }
  EXPECT_THAT([&] { FCreator.Literal(0, "maybe"); }, ThrowsMessage<Error>(StrEq("'maybe' is not a valid boolean value")));
}

TEST_F(SqlCreatorTest, ParamValuesAreTyped) {
  Define({{"big", TFieldType::ftLargeint},
          {"num", TFieldType::ftInteger},
          {"dec", TFieldType::ftBCD},
          {"dbl", TFieldType::ftFloat},
          {"txt", TFieldType::ftString}});
  std::string scratch;
  // The largest 64-bit value still fits as an Integer.
  TParamValue v = FCreator.ParamValue(0, "9223372036854775807", scratch);
  EXPECT_EQ(v.Kind, TParamValue::TKind::Integer);
  EXPECT_EQ(v.Int, 9223372036854775807LL);
  // One more overflows, so the value falls back to Text unchanged instead of failing.
  v = FCreator.ParamValue(0, "9223372036854775808", scratch);
  EXPECT_EQ(v.Kind, TParamValue::TKind::Text);
  EXPECT_EQ(v.Text, "9223372036854775808");
  // Integer parsing trims blanks and drops grouping commas.
  v = FCreator.ParamValue(1, " 1,234 ", scratch);
  EXPECT_EQ(v.Kind, TParamValue::TKind::Integer);
  EXPECT_EQ(v.Int, 1234);
  EXPECT_THAT([&] { FCreator.ParamValue(1, "abc", scratch); },
              ThrowsMessage<Error>(StrEq("'abc' is not a valid integer value")));
  // A decimal comes back as Text without grouping commas, keeping its digits exact rather than
  // converting them to a double.
  v = FCreator.ParamValue(2, "12,345,678.5", scratch);
  EXPECT_EQ(v.Kind, TParamValue::TKind::Text);
  EXPECT_EQ(v.Text, "12345678.5");
  v = FCreator.ParamValue(3, "2.5", scratch);
  EXPECT_EQ(v.Kind, TParamValue::TKind::Float);
  EXPECT_DOUBLE_EQ(v.Float, 2.5);
  const std::string blanks = " keep blanks ";  // a text value views its input, which must outlive it
  v = FCreator.ParamValue(4, blanks, scratch);
  EXPECT_EQ(v.Kind, TParamValue::TKind::Text);
  EXPECT_EQ(v.Text, " keep blanks ");
  // For a text field, (null) gives a Null value; for a number field, N/A does.
  EXPECT_EQ(FCreator.ParamValue(4, "(null)", scratch).Kind, TParamValue::TKind::Null);
  EXPECT_EQ(FCreator.ParamValue(1, "N/A", scratch).Kind, TParamValue::TKind::Null);
}

TEST_F(SqlCreatorTest, EveryMysqlNumericColumnIsNormalised) {
  Define({{"wide", TFieldType::ftFMTBcd}, {"unsigned", TFieldType::ftLongWord}, {"tiny", TFieldType::ftByte}});
  std::string scratch;
  EXPECT_EQ(FCreator.ParamValue(0, "1,234,567.5", scratch).Text, "1234567.5");
  // 4,000,000,000 is beyond a 32-bit int, yet the unsigned column still gets an Integer with the
  // full value.
  EXPECT_EQ(FCreator.ParamValue(1, "4,000,000,000", scratch).Int, 4000000000LL);
  EXPECT_EQ(FCreator.Literal(2, " 7 "), "7");
}

TEST_F(SqlCreatorTest, WithoutTypesDateAndNumberFieldsComeFromTheLists) {
  FTable.SetFieldNames({"d", "n", "s"});
  FTable.DateFormats().Set("d", "yyyy-mm-dd");
  FTable.NumberFields().Add("n");
  FCreator.SetTableStruct(&FTable);
  // No field types are set here, so the creator's only sources for date and number fields are the
  // date format list and NumberFields.
  FCreator.Prepare();
  EXPECT_TRUE(FCreator.IsDateField(0));
  EXPECT_TRUE(FCreator.IsNumberField(1));
  EXPECT_FALSE(FCreator.IsDateField(2));
  EXPECT_FALSE(FCreator.HasLobFields());
  EXPECT_EQ(FCreator.ValueExpression(0), "str_to_date(:p_d_0,'%Y-%m-%d')");
}

TEST_F(SqlCreatorTest, BlobFieldsAreLargeObjects) {
  Define({{"pic", TFieldType::ftBlob}, {"note", TFieldType::ftMemo}, {"s", TFieldType::ftString}});
  EXPECT_TRUE(FCreator.HasBlobField());
  // Both Blob and Memo count as large objects, while HasBlobField needs a Blob.
  EXPECT_TRUE(FCreator.HasLobFields());
  EXPECT_TRUE(FCreator.IsLobField(1));
  EXPECT_FALSE(FCreator.IsLobField(2));
}

TEST_F(SqlCreatorTest, NullMarkerMatchesWithoutRegardToCase) {
  FTable.NullIfValues().Set("s", "N.A.");
  Define({{"s", TFieldType::ftString}, {"t", TFieldType::ftString}});
  // Null markers match regardless of case but need every character: N.A without its final dot does
  // not match, and a field with no marker never matches.
  EXPECT_TRUE(FCreator.IsNullMarker("s", "n.a."));
  EXPECT_FALSE(FCreator.IsNullMarker("t", "n.a."));
  EXPECT_FALSE(FCreator.IsNullMarker("s", "N.A"));
}

}  // namespace
}  // namespace corvina
