#pragma once

#include <string>
#include <vector>

#include "db/UniResultStream.h"

namespace corvina {

class TDBHelper;

// Where edits of a result go. A result is editable only when every column comes straight from
// one table and the table's whole primary key is among them: an edit is then one UPDATE by key
// with bound values; anything else could reach other rows.
struct TGridEditTarget {
  bool Editable = false;
  std::string Schema;
  std::string Table;
  std::vector<int> KeyColumns;  // result columns holding the primary key, in key order
};

TGridEditTarget FindEditTarget(const std::vector<TUniColumn>& columns, const std::vector<std::string>& primaryKey);

// Whether a column of an editable result takes edits: bytes are not typed into a grid.
bool IsEditableColumn(const TGridEditTarget& target, const TUniColumn& column);

// "update `schema`.`table` set `column` = ? where `key1` = ? and `key2` = ?": the new value
// first, then the row's old key values.
std::string GridUpdateSql(const TDBHelper& helper, const TGridEditTarget& target,
                          const std::vector<TUniColumn>& columns, int column);

}  // namespace corvina
