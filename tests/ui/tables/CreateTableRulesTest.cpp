/*
 * Tests the rules behind the create-table dialog. TCreateTableRules::Validate reports the first
 * problem in a TTableDesign as a message, a place, a zero-based row and a cell. BuildTableInfo
 * turns a design into a trimmed TTableInfo. ProposedRows and StructureRows fill column rows from
 * name=type pairs or from an existing structure, and small grid helpers settle not-null side
 * effects, insert positions and delete actions. Each validation case starts from ValidDesign and
 * changes one thing, so the expected message pins down which check fires. A TMysqlTableCreator
 * supplies the type lists, the default type and the default-value check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tables/TableCreator.h"
#include "ui/tables/logic/CreateTableRules.h"

namespace corvina {
namespace {

// A design that passes every check; each case breaks it in one place.
TTableDesign ValidDesign() {
  TTableDesign design;
  design.Schema = "shop";
  design.TableName = "orders";
  // Row 1 has all three flags set, which BuildTableInfo later writes as "-1". Row 2's default
  // holds a quote, and it must come through BuildTableInfo unchanged.
  design.Columns = {{"id", "int", "", true, true, true}, {"name", "varchar(255)", "O'Neil", false, false, false}};
  // The index is NON_UNIQUE on the second column, so Validate passes with it as it stands.
  design.Indexes = {{"ix_name", "name", "NON_UNIQUE"}};
  return design;
}

// Returns a reference so case lambdas edit the second column in place. Validate reports that
// column as Row 1 in the problem but as "Row: 2" in the message text.
TColumnRow& Row2(TTableDesign& design) { return design.Columns[1]; }

TEST(CreateTableRulesTest, OkChecksInOrderAndTheFirstFailureWins) {
  const TMysqlTableCreator creator;
  // A row of -1 marks a table-wide problem, and then cell is not compared.
  struct Case {
    const char* name;
    std::function<void(TTableDesign&)> change;
    std::string message;
    TDesignPlace place;
    int row;
    int cell;
  };
  // Sixty-five characters is one past the 64 limit named in the messages.
  const std::string long65(65, 'x');
  const auto columns = TDesignPlace::Columns;
  const auto indexes = TDesignPlace::Indexes;
  // Problems carry the cell as an int, so the expected TColumnCell enumerators are cast to match.
  const int name = static_cast<int>(TColumnCell::Name);
  const Case cases[] = {
      {"Valid", [](TTableDesign&) {}, "", TDesignPlace::None, -1, 0},
      {"BlankTable", [](TTableDesign& d) { d.TableName = "  "; }, "Please input Table Name", TDesignPlace::TableName,
       -1, 0},
      {"BlankTableBeforeNoColumns",
       [](TTableDesign& d) {
         // A blank name together with no columns still reports the name, so the table-name checks
         // run before the column-count check.
         d.TableName = "";
         d.Columns.clear();
       },
       "Please input Table Name", TDesignPlace::TableName, -1, 0},
      {"LongTable", [&](TTableDesign& d) { d.TableName = long65; }, "Table Name length can not > 64.",
       TDesignPlace::TableName, -1, 0},
      {"TableWithNumberSign", [](TTableDesign& d) { d.TableName = "a#b"; }, "Table Name can not contain char \" # \".",
       TDesignPlace::TableName, -1, 0},
      {"NoColumns", [](TTableDesign& d) { d.Columns.clear(); }, "No Field, Please add", columns, -1, 0},
      {"BlankField", [](TTableDesign& d) { Row2(d).Name = " "; }, "Please input Field Name, Row: 2", columns, 1, name},
      {"FieldWithDollar", [](TTableDesign& d) { Row2(d).Name = "na$me"; },
       "Field Name can not contain char \" $ \". Row: 2", columns, 1, name},
      {"LongField", [&](TTableDesign& d) { Row2(d).Name = long65; }, "Field Name length can not > 64. Row: 2", columns,
       1, name},
      {"NoType", [](TTableDesign& d) { Row2(d).Type = " "; }, "Please select Data Type, Row: 2", columns, 1,
       static_cast<int>(TColumnCell::Type)},
      {"KeyOnText",
       [](TTableDesign& d) {
         // A primary key on a text column is rejected, and the focus goes to the PrimaryKey cell,
         // not the Type cell.
         Row2(d).Type = "text";
         Row2(d).PrimaryKey = true;
       },
       "can not set primary key to data type text", columns, 1, static_cast<int>(TColumnCell::PrimaryKey)},
      {"KeyOnVarbinary",
       [](TTableDesign& d) {
         // The type appears in the message exactly as typed, including its length.
         Row2(d).Type = "varbinary(50)";
         Row2(d).PrimaryKey = true;
       },
       "can not set primary key to data type varbinary(50)", columns, 1, static_cast<int>(TColumnCell::PrimaryKey)},
      {"DuplicateButForBlanks", [](TTableDesign& d) { Row2(d).Name = " id "; },
       "Duplicate column name \"id\" at row 1 and row 2", columns, 1, name},
      {"DuplicateButForCase", [](TTableDesign& d) { Row2(d).Name = "ID"; },
       "Duplicate column name \"ID\" at row 1 and row 2", columns, 1, name},
      {"EarlierRowFirst",
       [](TTableDesign& d) {
         // Both rows are broken, and row 1's problem is reported: an earlier row wins over a later
         // one.
         d.Columns[0].Name = "";
         Row2(d).Type = "";
       },
       "Please input Field Name, Row: 1", columns, 0, name},
      {"DefaultYesOnBit",
       [&](TTableDesign& d) {
         // The expected text comes from the creator's own default check, with " Row: 2" appended
         // by Validate, so the case follows the creator's wording.
         Row2(d).Type = "bit";
         Row2(d).Default = "yes";
       },
       creator.CheckDefaultValue("bit", "yes") + " Row: 2", columns, 1, static_cast<int>(TColumnCell::Default)},
      {"BlankIndex", [](TTableDesign& d) { d.Indexes[0].Name = ""; }, "Please input Index Name, Row: 1", indexes, 0, 0},
      {"IndexWithHyphen", [](TTableDesign& d) { d.Indexes[0].Name = "ix-name"; },
       "Index Name can not contain char \" - \". Row: 1", indexes, 0, 0},
      {"IndexWithoutColumns", [](TTableDesign& d) { d.Indexes[0].Columns = " "; }, "Please input Columns, Row: 1",
       indexes, 0, static_cast<int>(TIndexCell::Columns)},
      {"DuplicateIndex",
       [](TTableDesign& d) {
         // This name differs from row 1 only by case and a trailing blank. It still counts as a
         // duplicate, and the message shows it trimmed.
         d.Indexes.push_back({"IX_NAME ", "id", "UNIQUE"});
       },
       "Duplicate index name \"IX_NAME\" at row 1 and row 2", indexes, 1, 0},
      {"ColumnsBeforeIndexes",
       [](TTableDesign& d) {
         // An index problem and a column problem are both present, and the column one is reported,
         // so columns are checked before indexes.
         d.Indexes[0].Name = "";
         Row2(d).Type = "";
       },
       "Please select Data Type, Row: 2", columns, 1, static_cast<int>(TColumnCell::Type)},
  };
  // Guards the DefaultYesOnBit case: if "yes" were accepted for bit, the case would expect a
  // message for a problem that does not exist.
  ASSERT_FALSE(creator.CheckDefaultValue("bit", "yes").empty());
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Each case gets a fresh design, so one case's change cannot leak into the next.
    TTableDesign design = ValidDesign();
    row.change(design);
    const TDesignProblem problem = TCreateTableRules::Validate(design, creator);
    EXPECT_EQ(problem.Message, row.message);
    EXPECT_EQ(problem.Place, row.place);
    EXPECT_EQ(problem.Row, row.row);
    // Cells only mean something for row-level problems.
    if (row.row >= 0) {
      EXPECT_EQ(problem.Cell, row.cell);
    }
  }
}

TEST(CreateTableRulesTest, TheDesignBecomesTrimmedTableInfoWithFlags) {
  TTableDesign design = ValidDesign();
  design.TableName = " orders ";
  design.Columns[0].Name = " id ";
  design.Columns[1].Type = " text ";
  // The first index has padded name and columns; the second has an empty kind.
  design.Indexes = {{" ux ", " id , name ", "UNIQUE"}, {"ix", "name", ""}};
  const TTableInfo info = TCreateTableRules::BuildTableInfo(design);
  EXPECT_EQ(info.SchemaName, "shop");
  EXPECT_EQ(info.TableName, "orders");
  EXPECT_EQ(info.Fields, (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(info.ColumnTypes.Value("name"), "text");
  // Flags come out as strings: "-1" for set and "0" for clear.
  EXPECT_EQ(info.NotNullFlags.Value("id"), "-1");
  EXPECT_EQ(info.NotNullFlags.Value("name"), "0");
  EXPECT_EQ(info.PrimaryKeyFlags.Value("id"), "-1");
  EXPECT_EQ(info.AutoIncrementFlags.Value("id"), "-1");
  EXPECT_EQ(info.DefaultValues.Value("name"), "O'Neil");
  // Only the outer blanks of a column list are trimmed; the blanks around the comma stay.
  EXPECT_EQ(info.IndexColumnLists.Value("ux"), "id , name");
  EXPECT_EQ(info.IndexKinds.Value("ux"), "UNIQUE");
  // An empty index kind becomes NON_UNIQUE.
  EXPECT_EQ(info.IndexKinds.Value("ix"), "NON_UNIQUE");
}

TEST(CreateTableRulesTest, AProposalCleansNamesKeepsThemApartAndAutoDetectRestoresItsTypes) {
  const TMysqlTableCreator creator;
  TNameValueList detected;
  // The first pair's name is lowercased with its blank turned to an underscore. The second has an
  // empty type and the same cleaned name. The third keeps only the part after the last dot. In the
  // fourth the type is taken after the last '='.
  std::vector<TColumnRow> rows = TCreateTableRules::ProposedRows(
      creator, {"Order Id=int", "order id=", "items.item.name=date", "a=b=text"}, detected);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (TColumnRow{"order_id", "int", "", false, false, false}));
  EXPECT_EQ(rows[1].Name, "order_id_001") << "a repeat takes the unique-name rule";
  EXPECT_EQ(rows[1].Type, creator.DefaultType());
  EXPECT_EQ(rows[2].Name, "name");
  EXPECT_EQ(rows[3].Type, "text") << "the type follows the last =";
  // Detected is keyed by each row's final, de-duplicated name and records the type it was given.
  EXPECT_EQ(detected.Value("order_id_001"), creator.DefaultType());

  // This row has no entry in detected.
  rows.push_back({"by_hand", "bigint", "", false, false, false});
  // Any mode other than "Auto Detect" forces every row, hand-added ones included, to that type.
  TCreateTableRules::ApplyFieldTypeMode(rows, "text", detected);
  for (const TColumnRow& row : rows) EXPECT_EQ(row.Type, "text");
  // "Auto Detect" puts back each row's detected type; a row with no entry keeps whatever type it
  // has.
  TCreateTableRules::ApplyFieldTypeMode(rows, "Auto Detect", detected);
  EXPECT_EQ(rows[0].Type, "int");
  EXPECT_EQ(rows[1].Type, creator.DefaultType());
  EXPECT_EQ(rows[2].Type, "date");
  EXPECT_EQ(rows[4].Type, "text") << "a row added by hand has nothing to go back to";

  // The choices are "Auto Detect" followed by the creator's FieldTypeModes in their order.
  const std::vector<std::string> choices = TCreateTableRules::FieldTypeChoices(creator);
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices.front(), "Auto Detect");
  EXPECT_EQ(std::vector<std::string>(choices.begin() + 1, choices.end()), creator.FieldTypeModes());
}

TEST(CreateTableRulesTest, AStructureFillsRowsFlagsAndNormalisedIndexColumns) {
  const TMysqlTableCreator creator;
  TTableInfo info;
  // Field names arrive mixed-case and come out lowercased in the rows.
  info.Fields = {"ID", "Note", "Memo"};
  // A default of "NULL" means no default and becomes an empty cell. Note's "none" is kept as a
  // literal default.
  info.DefaultValues.Set("Memo", "NULL");
  info.ColumnTypes.Set("ID", "int");
  info.NotNullFlags.Set("ID", "-1");
  info.PrimaryKeyFlags.Set("ID", "-1");
  info.AutoIncrementFlags.Set("ID", "-1");
  info.DefaultValues.Set("Note", "none");
  // The index's column list is lowercased like the field names; its kind is copied as given.
  info.IndexColumnLists.Set("ix_note", "Note,ID");
  info.IndexKinds.Set("ix_note", "UNIQUE");
  TNameValueList detected;
  const std::vector<TColumnRow> rows = TCreateTableRules::StructureRows(creator, info, detected);
  ASSERT_EQ(rows.size(), 3u);
  // The "-1" flags become true.
  EXPECT_EQ(rows[0], (TColumnRow{"id", "int", "", true, true, true}));
  EXPECT_EQ(rows[1], (TColumnRow{"note", creator.DefaultType(), "none", false, false, false}));
  EXPECT_EQ(rows[2].Default, "") << "no default, as MariaDB writes it";
  EXPECT_EQ(TCreateTableRules::StructureIndexes(creator, info),
            (std::vector<TIndexRow>{{"ix_note", "note,id", "UNIQUE"}}));
}

// Unchecking not-null also clears primary key and auto-increment; checking it leaves them as they
// were.
TEST(CreateTableRulesTest, GridRulesForNotNullInsertAndDelete) {
  struct NotNullCase {
    const char* name;
    bool notNull;
    TColumnRow expected;
  };
  const NotNullCase notNullCases[] = {
      {"UncheckClearsKeyAndIncrement", false, {"id", "int", "", false, false, false}},
      {"CheckKeepsThem", true, {"id", "int", "", true, true, true}},
  };
  for (const NotNullCase& row : notNullCases) {
    SCOPED_TRACE(row.name);
    TColumnRow column{"id", "int", "", true, true, true};
    TCreateTableRules::SetNotNull(column, row.notNull);
    EXPECT_EQ(column, row.expected);
  }

  struct GridCase {
    const char* name;
    int rowCount;
    int selected;
    int insertAt;
    TDeleteAction deleteAction;
  };
  // InsertRowAt gives 0 on an empty grid and the row after the selection otherwise. A selection
  // past the end, or none at all (-1), appends at the row count. DeleteAction does nothing on an
  // empty grid, even with a stale selection, and asks for a selection when it is -1. Otherwise it
  // deletes, even for a row past the end.
  const GridCase gridCases[] = {
      {"EmptyGrid", 0, -1, 0, TDeleteAction::Nothing},
      {"EmptyGridStaleSelection", 0, 3, 0, TDeleteAction::Nothing},
      {"AfterTheSelectedRow", 3, 0, 1, TDeleteAction::DeleteRow},
      {"AfterTheLastRow", 3, 2, 3, TDeleteAction::DeleteRow},
      {"BeyondTheEndCountsAsLast", 3, 7, 3, TDeleteAction::DeleteRow},
      {"NothingSelected", 3, -1, 3, TDeleteAction::AskForSelection},
  };
  for (const GridCase& row : gridCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TCreateTableRules::InsertRowAt(row.rowCount, row.selected), row.insertAt);
    EXPECT_EQ(TCreateTableRules::DeleteAction(row.rowCount, row.selected), row.deleteAction);
  }
}

}  // namespace
}  // namespace corvina
