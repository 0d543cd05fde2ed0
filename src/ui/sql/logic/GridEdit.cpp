/*
 * Decides whether a result grid's edits can be written back, and builds the UPDATE statement for
 * one cell. FindEditTarget must accept the result first. Its KeyColumns then drive the WHERE
 * clause that GridUpdateSql writes.
 */
#include "ui/sql/logic/GridEdit.h"

#include "base/TextUtil.h"
#include "db/DBHelper.h"

namespace corvina {

// Any column without a source table or source name, or from a different schema or table than the
// first column, rejects the whole result. Each key name is matched ASCII case-insensitively to the
// first result column with that source name. Example: result columns ID, Name from t with primary
// key ["id"] give KeyColumns {0}.
TGridEditTarget FindEditTarget(const std::vector<TUniColumn>& columns, const std::vector<std::string>& primaryKey) {
  TGridEditTarget target;
  if (columns.empty() || primaryKey.empty()) return target;
  for (const TUniColumn& column : columns) {
    if (column.OrgTable.empty() || column.OrgName.empty()) return target;
    if (column.Schema != columns.front().Schema || column.OrgTable != columns.front().OrgTable) return target;
  }
  for (const std::string& key : primaryKey) {
    int found = -1;
    for (std::size_t i = 0; i < columns.size() && found < 0; ++i) {
      if (SameTextAscii(columns[i].OrgName, key)) found = static_cast<int>(i);
    }
    if (found < 0) return target;
    target.KeyColumns.push_back(found);
  }
  target.Editable = true;
  target.Schema = columns.front().Schema;
  target.Table = columns.front().OrgTable;
  return target;
}

bool IsEditableColumn(const TGridEditTarget& target, const TUniColumn& column) {
  return target.Editable && !column.Binary;
}

// column must index columns. target should come from FindEditTarget over the same columns, so its
// KeyColumns index them too. The values are bound in placeholder order.
std::string GridUpdateSql(const TDBHelper& helper, const TGridEditTarget& target,
                          const std::vector<TUniColumn>& columns, int column) {
  std::string sql = "update " + helper.ExactQualifiedName(target.Schema, target.Table) + " set " +
                    helper.QuoteName(columns[static_cast<std::size_t>(column)].OrgName) + " = ? where ";
  for (std::size_t i = 0; i < target.KeyColumns.size(); ++i) {
    if (i > 0) sql += " and ";
    sql += helper.QuoteName(columns[static_cast<std::size_t>(target.KeyColumns[i])].OrgName) + " = ?";
  }
  return sql;
}

}  // namespace corvina
