/*
 * Checks sample rows against the destination by running them through the load's own statement
 * creator and letting the server evaluate the value expressions in a SELECT that stores nothing.
 * TSampleCheck::Check prepares one TSqlCreator for the table and builds one TRowChecker. That
 * checker's parameterised SELECT wraps each field's expression in a cast to its column type, and
 * every row is checked on that one query, in order. A row is bound field by field, executed and
 * read back. It is rejected by the first conversion error, by a server error, or by any warning
 * the server raised for that statement.
 */
#include "load/SampleCheck.h"

#include <mysql.h>

#include <memory>

#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "load/ExecutorSupport.h"
#include "base/TextUtil.h"
#include "load/SqlCreator.h"
#include "tables/TableStruct.h"

namespace corvina {

namespace {

// The expression as its column stores it. A SELECT alone keeps what storing refuses (the 29th
// of February of a common year, text longer than its column): the cast to the column's type
// makes the server warn where the insert would fail, and rounds as storing does.
std::string StoredAs(const std::string& dbType, const std::string& expression) {
  // The type is lowered and trimmed, then split at the first "(": for "DECIMAL(10,2)" the base is
  // "decimal" and the args are "10,2". Without a parenthesis the base is the whole text and the
  // args stay empty.
  const std::string type = LowerAscii(TrimView(dbType));
  const std::size_t open = type.find('(');
  const std::string base = type.substr(0, open);
  const std::size_t close = open == std::string::npos ? std::string::npos : type.find(')', open);
  const std::string args = close == std::string::npos ? std::string() : type.substr(open + 1, close - open - 1);
  const auto is = [&base](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (base == name) return true;
    }
    return false;
  };
  if (is({"date"})) return "(cast(" + expression + " as date) + interval 0 day)";
  if (is({"datetime", "timestamp"})) {
    // The fractional precision follows the column: "datetime(3)" keeps three digits, and a bare
    // "datetime" casts with precision 0.
    return "(cast(" + expression + " as datetime(" + (args.empty() ? "0" : args) + ")) + interval 0 second)";
  }
  if (is({"time"})) return "cast(" + expression + " as time)";
  // A decimal without precision and scale, like every type not listed below, keeps its expression
  // unchanged.
  if (is({"decimal", "numeric"}) && !args.empty()) return "cast(" + expression + " as decimal(" + args + "))";
  if (is({"tinyint", "smallint", "mediumint", "int", "integer", "bigint"})) {
    // The word "unsigned" is looked for anywhere in the lowered type, so "int(10) unsigned" casts
    // as unsigned.
    const bool isUnsigned = type.find("unsigned") != std::string::npos;
    return "cast(" + expression + (isUnsigned ? " as unsigned)" : " as signed)");
  }
  if (is({"float", "double", "real"})) return "cast(" + expression + " as double)";
  if (is({"char", "varchar"}) && !args.empty()) return "cast(" + expression + " as char(" + args + "))";
  return expression;
}

// The value expressions of the load statement, in field order, as one SELECT.
std::string SelectSql(const TSqlCreator& creator, const TTableStruct& table) {
  std::string sql = "select ";
  // One result column per field, in field index order; Check relies on column i being field i when
  // it maps a NULL result back to a field.
  for (std::int32_t i = 0; i < creator.FieldCount(); ++i) {
    if (i > 0) sql += ", ";
    sql += StoredAs(table.FieldDBTypes().Value(creator.FieldName(i)), creator.ValueExpression(i));
  }
  return sql;
}

// Joins every row of SHOW WARNINGS with "; ", using the Message column when the result has one and
// the first column otherwise.
std::string Warnings(TUniConnection& connection) {
  TUniQuery query(&connection);
  query.SetSQL("show warnings");
  query.Open();
  const int message = query.FindField("Message");
  std::string text;
  for (; !query.Eof(); query.Next()) {
    if (!text.empty()) text += "; ";
    text += message >= 0 ? query.Fields(message).AsString() : query.Fields(0).AsString();
  }
  return text;
}

// Holds one parameterised query built once and reused for every row. FParams and FFormats are
// indexed by field and filled by FieldParams.
class TRowChecker {
 public:
  TRowChecker(TSqlCreator& creator, const TTableStruct& table, TUniConnection& connection)
      : FCreator(creator), FQuery(&connection) {
    FQuery.SetSQL(SelectSql(creator, table));
    // One set of parameter values per execution: each Check binds row 0.
    FQuery.Params().SetValueCount(1);
    FieldParams(FQuery, creator, FParams, FFormats);
  }

  TSampleRowCheck Check(const std::vector<std::string>& values) {
    TSampleRowCheck result;
    // Marks the fields that were sent a non-NULL value, so that a NULL in the result can be told
    // apart from a NULL the row itself sent.
    std::vector<bool> sent(FParams.size(), false);
    for (std::int32_t i = 0; i < FCreator.FieldCount(); ++i) {
      const auto index = static_cast<std::size_t>(i);
      // A row shorter than the field list sends empty text for the missing fields.
      const std::string raw = index < values.size() ? values[index] : std::string();
      try {
        const TParamValue value = FCreator.ParamValue(i, raw, FScratch);
        BindParamValue(*FParams[index], 0, value);
        // Only fields that carry a format parameter have an entry here; the others are null and
        // are skipped.
        if (FFormats[index] != nullptr) BindFormatValue(*FFormats[index], 0, value);
        sent[index] = value.Kind != TParamValue::TKind::Null;
      } catch (const std::exception& e) {
        // A conversion error stops at the first failing field, names it, and leaves Values empty.
        result.Reason = FCreator.FieldName(i) + ": " + e.what();
        return result;
      }
    }
    try {
      FQuery.Execute();
    } catch (const TDBError& e) {
      // A lost connection is not a property of the row, so it goes to the caller instead of
      // becoming a rejection.
      if (e.ConnectionLost()) throw;
      // The database layer puts the statement in front of the server's message.
      const std::string text = e.what();
      // Keeps only the text after the last CR LF: "select ...\r\nIncorrect date value" gives
      // "Incorrect date value".
      const std::size_t end = text.rfind("\r\n");
      result.Reason = end == std::string::npos ? text : text.substr(end + 2);
      return result;
    }
    std::string refused;  // the first field whose value the server turned into NULL
    for (int i = 0; i < FQuery.FieldCount(); ++i) {
      const TUniField field = FQuery.Fields(i);
      result.Values.push_back(field.IsNull() ? TSampleCheck::kNullText : field.AsString());
      const auto index = static_cast<std::size_t>(i);
      // Only the first such field is named, even when several came back NULL.
      if (refused.empty() && field.IsNull() && index < sent.size() && sent[index]) refused = FCreator.FieldName(i);
    }
    FQuery.Close();
    // The list of warnings outlives a statement without any: only this statement's count tells.
    TUniConnection& connection = *FQuery.Connection();
    // The warning count belongs to the last statement on the handle, so it is read after the
    // SELECT and before any other statement runs.
    if (mysql_warning_count(connection.Handle()) == 0) return result;
    result.Reason = Warnings(connection);
    if (!refused.empty()) result.Reason = refused + ": " + result.Reason;
    return result;
  }

 private:
  TSqlCreator& FCreator;
  TUniQuery FQuery;
  std::vector<TUniParam*> FParams;
  std::vector<TUniParam*> FFormats;
  std::string FScratch;
};

}  // namespace

// Example: selected {2, -1} with a sample row {"a","b","c"} gives {"c", ""}.
std::vector<std::vector<std::string>> TSampleCheck::MappedRows(const std::vector<std::vector<std::string>>& sampleRows,
                                                               const std::vector<std::int32_t>& selected) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(sampleRows.size());
  for (const auto& sample : sampleRows) {
    std::vector<std::string>& row = rows.emplace_back();
    for (const std::int32_t column : selected) {
      const bool present = column >= 0 && static_cast<std::size_t>(column) < sample.size();
      row.push_back(present ? sample[static_cast<std::size_t>(column)] : std::string());
    }
  }
  return rows;
}

std::vector<TSampleRowCheck> TSampleCheck::Check(TTableStruct& table, TUniConnection& connection,
                                                 const std::vector<std::vector<std::string>>& rows) {
  std::vector<TSampleRowCheck> results;
  // With no rows or no fields the result is empty and nothing reaches the server.
  if (rows.empty() || table.FieldNames().empty()) return results;
  // Must come before Prepare, which resolves each field's date setting once.
  if (table.HasAutoDetectDateFormat()) table.ReadSourceSample(rows);
  TSqlCreator creator;
  creator.SetTableStruct(&table);
  creator.SetConnection(&connection);
  creator.Prepare();
  // The creator must be prepared first, because the checker's SELECT is built from its value
  // expressions.
  TRowChecker checker(creator, table, connection);
  results.reserve(rows.size());
  // One result per row, in row order.
  for (const auto& row : rows) results.push_back(checker.Check(row));
  return results;
}

}  // namespace corvina
