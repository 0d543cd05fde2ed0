#pragma once

// The insides of TUniQuery shared by its implementation files; not for other users.
#include <mysql.h>

#include <string>
#include <string_view>
#include <vector>

#include "db/UniConnection.h"
#include "db/UniQuery.h"

namespace corvina {

// Handles, bind arrays and the current row; kept out of the header so that users of queries do
// not include <mysql.h>.
struct TUniQuery::TState {
  TMysqlStmtHandle Stmt;  // the statement as written (single executes, bulk, row by row)
  struct TMultiRowStmt {
    int Rows = 0;
    TMysqlStmtHandle Stmt;
  };
  std::vector<TMultiRowStmt> MultiRow;  // INSERT ... VALUES expanded to n tuples
  std::vector<MYSQL_BIND> Binds;

  // Where the VALUES tuple of an INSERT lies in the "?" text, for the multi-row form.
  bool ExpansionChecked = false;
  bool CanExpand = false;
  std::size_t TupleBegin = 0;
  std::size_t TupleEnd = 0;

  // The open result.
  TMysqlResultHandle Result;  // text result, or the metadata of a statement result
  bool FromStmt = false;
  std::vector<std::string> FieldNames;
  std::vector<MYSQL_BIND> ResultBinds;
  std::vector<std::vector<char>> Buffers;
  std::vector<unsigned long> Lengths;
  std::vector<my_bool> Nulls;
  std::vector<my_bool> Truncated;
  std::vector<std::string_view> Values;
  std::vector<char> ValueNull;
};

}  // namespace corvina
