/*
 * Unit tests of TMysqlTableCreator that need no server: name cleaning and checking, the type
 * lists, default clauses, and the SQL text BuildSql makes from a TTableInfo design. Design fills
 * every per-field map of a design in schema shop, and Build points the creator at a design, builds
 * it and returns the create statement. IndexStatements and FullSqlText are read after Build. The
 * test that changes the shared default field type resets it to empty at its end.
 */
#include "tables/TableCreator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/Errors.h"
#include "db/TableInfo.h"
#include "tables/TableStruct.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

struct TNameCase {
  const char* name;
  std::string input;
  std::string table;
  std::string field;
};

TEST(TMysqlTableCreator, CleansNames) {
  const std::string s64(64, 's');
  // Table and field cleaning differ only on dotted paths, where a field keeps just the last part:
  // "items.item.name" gives table items_item_name but field name. Names are cut to 64 characters.
  // Back quotes pass through here, since quoting happens when SQL is written.
  const TNameCase cases[] = {
      {"Blanks", "Sales Report (2020)", "sales_report_2020", "sales_report_2020"},
      {"Quotes", " \"[Odd]'s #1$\" ", "odds_1", "odds_1"},
      {"Separators", "a|b/c,d;e:f-g+h\ti", "a_b_c_d_e_f_g_h_i", "a_b_c_d_e_f_g_h_i"},
      {"Tags", "x<br/>y<br>z", "x_y_z", "x_y_z"},
      {"FullWidthParens", "Kosten\xEF\xBC\x88" "EUR\xEF\xBC\x89", "kosten_eur_", "kosten_eur_"},
      {"DottedPath", "a.b", "a_b", "b"},
      {"PluralPath", "items.item.name", "items_item_name", "name"},
      {"LongName", s64 + "tail", s64, s64},
      {"BackQuoteKept", "we`ird", "we`ird", "we`ird"},
  };
  // The clean and check methods run on a const creator with no design set.
  const TMysqlTableCreator creator;
  for (const TNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(creator.CleanTableName(c.input), c.table);
    EXPECT_EQ(creator.CleanFieldName(c.input), c.field);
  }
}

TEST(TMysqlTableCreator, ChecksNames) {
  const TMysqlTableCreator creator;
  EXPECT_EQ(creator.CheckTableName("orders"), "");
  // 65 is one past the 64-character limit the messages state.
  EXPECT_EQ(creator.CheckTableName(std::string(65, 'x')), "Table Name length can not > 64.");
  EXPECT_EQ(creator.CheckFieldName(std::string(65, 'x')), "Field Name length can not > 64.");
  EXPECT_EQ(creator.CheckIndexName("a b(c)"), "Index Name can not contain char \" ( )   \".");
  EXPECT_EQ(creator.CheckFieldName("a#b.c"), "Field Name can not contain char \" # . \".");
  EXPECT_EQ(creator.CheckTableName("x<br>y"), "Table Name can not contain char \" <br> \".");
}

TEST(TMysqlTableCreator, OffersTheTypeLists) {
  // The default field type is shared state, so it is cleared first and again at the end for the
  // tests that follow.
  TTableStruct::SetDefaultFieldType("");
  const TMysqlTableCreator creator;
  EXPECT_EQ(creator.DataTypes().size(), 32u);
  EXPECT_EQ(creator.DefaultType(), "varchar(255)");
  EXPECT_THAT(creator.FieldTypeModes(), ElementsAre("varchar(255)", "text"));
  EXPECT_TRUE(creator.IsLobType("MEDIUMTEXT"));
  // IsLobType ignores case, and counts varbinary with a length as a LOB.
  EXPECT_TRUE(creator.IsLobType("varbinary(50)"));
  EXPECT_FALSE(creator.IsLobType("varchar(255)"));
  TTableStruct::SetDefaultFieldType("text");
  EXPECT_EQ(creator.DefaultType(), "text");
  // FieldTypeModes keeps the same two entries after the default changes; only DefaultType follows
  // it.
  EXPECT_THAT(creator.FieldTypeModes(), ElementsAre("varchar(255)", "text"));
  TTableStruct::SetDefaultFieldType("");
}

// Short form of one field for Design; autoIncrement can only be set after construction.
struct TField {
  TField(std::string n, std::string t, bool k = false, std::string d = {}, bool nn = false)
      : name(std::move(n)), type(std::move(t)), key(k), defaultValue(std::move(d)), notNull(nn) {}
  std::string name;
  std::string type;
  bool key;
  std::string defaultValue;
  bool notNull;
  bool autoIncrement = false;
};

TTableInfo Design(const std::string& table, const std::vector<TField>& fields) {
  TTableInfo design;
  design.SchemaName = "shop";
  design.TableName = table;
  for (const TField& f : fields) {
    design.Fields.push_back(f.name);
    design.ColumnTypes.Set(f.name, f.type);
    design.PrimaryKeyFlags.Set(f.name, f.key ? TTableInfo::kTrue : TTableInfo::kFalse);
    design.NotNullFlags.Set(f.name, f.notNull ? TTableInfo::kTrue : TTableInfo::kFalse);
    design.AutoIncrementFlags.Set(f.name, f.autoIncrement ? TTableInfo::kTrue : TTableInfo::kFalse);
    design.DefaultValues.Set(f.name, f.defaultValue);
  }
  return design;
}

// BuildSql fills both CreateTableText and IndexStatements, and both reflect the design passed
// last.
std::string Build(TMysqlTableCreator& creator, const TTableInfo& design) {
  creator.SetTableInfo(&design);
  creator.BuildSql();
  return creator.CreateTableText();
}

TEST(TMysqlTableCreator, NotNullComesFromKeysAndSingleColumnUniqueIndexes) {
  TMysqlTableCreator creator;
  TTableInfo design = Design("t", {{"Id", "int", true}, {"Code", "varchar(20)", false, "", true}, {"Name", "text"}});
  design.IndexColumnLists.Set("ux_code", "Code");
  design.IndexKinds.Set("ux_code", TTableInfo::kUnique);
  // Lines end in CRLF, a not-null column gets "not null " with a blank before the comma, and the
  // key becomes a constraint named pk_ plus the table name.
  EXPECT_EQ(Build(creator, design),
            "create table `shop`.`t` (\r\n"
            "`Id` int not null ,\r\n"
            "`Code` varchar(20) not null ,\r\n"
            "`Name` text,\r\n"
            "CONSTRAINT `pk_t` PRIMARY KEY(`Id`)\r\n"
            ") default charset utf8mb4 COLLATE utf8mb4_general_ci");
  EXPECT_THAT(creator.IndexStatements(), ElementsAre("create unique index `ux_code` on `shop`.`t` (`Code`)"));

  // With a two-column unique index, neither column gets not null even though both ask for it; its
  // name loses the blank, "ux pair" becoming uxpair.
  TTableInfo pair = Design("u", {{"Code", "int", false, "", true}, {"Name", "int", false, "", true}});
  pair.IndexColumnLists.Set("ux pair", "Code, Name");
  pair.IndexKinds.Set("ux pair", TTableInfo::kUnique);
  EXPECT_EQ(Build(creator, pair),
            "create table `shop`.`u` (\r\n`Code` int,\r\n`Name` int\r\n) default charset utf8mb4 COLLATE "
            "utf8mb4_general_ci");
  EXPECT_THAT(creator.IndexStatements(), ElementsAre("create unique index `uxpair` on `shop`.`u` (`Code`,`Name`)"));
}

TEST(TMysqlTableCreator, WritesNamesThatCannotCollideOrBreakOut) {
  TMysqlTableCreator creator;
  const std::string twin(64, 'n');
  // Two names share their first 64 characters. The key keeps the plain 64 n's, and the other is
  // cut to 62 and suffixed _2, so both stay distinct within the limit.
  TTableInfo design = Design("my-table x", {{twin + "a", "int", true}, {twin + "b", "int"}, {"a`b", "int"}});
  design.IndexColumnLists.Set("ix.one", "a`b");
  design.IndexKinds.Set("ix.one", TTableInfo::kNonUnique);
  design.IndexColumnLists.Set("ix.key", twin + "a");
  design.IndexKinds.Set("ix.key", TTableInfo::kNonUnique);
  const std::string sql = Build(creator, design);
  EXPECT_THAT(sql, HasSubstr("`" + twin + "` int not null ,\r\n"));
  EXPECT_THAT(sql, HasSubstr("`" + std::string(62, 'n') + "_2` int,\r\n"));
  // A back quote inside a name is doubled when it is quoted.
  EXPECT_THAT(sql, HasSubstr("`a``b` int,\r\n"));
  // The constraint name is built from the cleaned table name, my_tablex, while the create keeps
  // "my-table x" as given, in quotes.
  EXPECT_THAT(sql, HasSubstr("CONSTRAINT `pk_my_tablex` PRIMARY KEY(`" + twin + "`)"));
  EXPECT_THAT(sql, HasSubstr("create table `shop`.`my-table x` ("));
  // The index over the key is left to the primary key.
  EXPECT_THAT(creator.IndexStatements(), ElementsAre("create index `ix_one` on `shop`.`my-table x` (`a``b`)"));
}

TEST(TMysqlTableCreator, RepeatedIndexNamesTakeTheFirstFreeNumber) {
  TMysqlTableCreator creator;
  TTableInfo design = Design("t", {{"a", "int"}, {"b", "int"}, {"c", "int"}});
  // These names differ only in blanks, so they collide once blanks are dropped. The first keeps
  // idxa and the repeats become i_0 and i_1.
  for (const char* index : {"idx a", "idxa", "i dx a"}) {
    design.IndexColumnLists.Set(index, "a");
    design.IndexKinds.Set(index, TTableInfo::kNonUnique);
  }
  Build(creator, design);
  EXPECT_THAT(creator.IndexStatements(), ElementsAre("create index `idxa` on `shop`.`t` (`a`)",
                                                     "create index `i_0` on `shop`.`t` (`a`)",
                                                     "create index `i_1` on `shop`.`t` (`a`)"));
}

// Text and numbers become quoted strings with a backslash before a quote. For the values tried,
// timestamp always gets CURRENT_TIMESTAMP and date and datetime get NOW(), so a value holding SQL
// is dropped. Bit and boolean take literal forms.
TEST(TMysqlTableCreator, DefaultsNeverBecomeSql) {
  TMysqlTableCreator creator;
  struct TCase {
    const char* name;
    std::string type;
    std::string value;
    std::string clause;
  } cases[] = {
      {"Text", "varchar(255)", "O'Neil", " DEFAULT 'O\\'Neil' "},
      {"Number", "int", "5", " DEFAULT '5' "},
      {"Timestamp", "timestamp", "yesterday", " DEFAULT CURRENT_TIMESTAMP "},
      {"Date", "date", "'); drop table x; --", " DEFAULT NOW() "},
      {"Datetime", "datetime", "2020-01-01", " DEFAULT NOW() "},
      {"Bit", "bit", "1", " DEFAULT 1 "},
      {"Boolean", "boolean", "TRUE", " DEFAULT true "},
      {"BitLiteral", "bit", "b'1'", " DEFAULT b'1' "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(creator.DefaultClause(c.type, c.value), c.clause);
  }
  // A bit default outside the allowed forms gets a message from CheckDefaultValue, and BuildSql
  // throws Error for a design holding one.
  EXPECT_EQ(creator.CheckDefaultValue("bit", "yes"),
            "The default of a bit field can only be 0, 1, true, false or b'...', not \"yes\".");
  const TTableInfo design = Design("t", {{"flag", "bit", false, "yes"}});
  creator.SetTableInfo(&design);
  EXPECT_THROW(creator.BuildSql(), Error);
}

TEST(TMysqlTableCreator, KeyTypedIntoATypeReplacesTheConstraint) {
  TMysqlTableCreator creator;
  // When the type already contains primary key, no constraint line is added, but not null is still
  // appended.
  const TTableInfo typed = Design("t", {{"id", "int primary key", true}, {"name", ""}});
  EXPECT_EQ(Build(creator, typed),
            "create table `shop`.`t` (\r\n`id` int primary key not null ,\r\n`name` varchar(255)\r\n) default "
            "charset utf8mb4 COLLATE utf8mb4_general_ci");
  // A field merely named so does not.
  const TTableInfo named = Design("t", {{"primary key", "int", true}});
  EXPECT_THAT(Build(creator, named), HasSubstr("CONSTRAINT `pk_t` PRIMARY KEY(`primary key`)"));
  // This design has no index, so the full text is the create text plus a semicolon, with no line
  // break before it.
  EXPECT_EQ(creator.FullSqlText(), creator.CreateTableText() + ";");
  EXPECT_THAT(creator.FullSqlText(), Not(HasSubstr("\r\n;")));
}

}  // namespace
}  // namespace corvina
