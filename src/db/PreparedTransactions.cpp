/*
 * Lists and ends XA transactions left prepared on the server. PreparedIds reads them through "xa
 * recover". SupportsTwoPhaseCommit first rules out a cluster node and then runs that listing as a
 * probe. SettlePreparedTransactions commits the ids recorded as decided and rolls back the other
 * ids with the caller's prefix.
 */
#include "db/PreparedTransactions.h"

#include <algorithm>
#include <vector>

#include "base/TextUtil.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"

namespace corvina {
namespace {

std::vector<std::string> PreparedIds(TUniConnection& connection) {
  TUniQuery query(&connection);
  query.SetSQL("xa recover");
  query.Open();
  std::vector<std::string> ids;
  // formatID, gtrid_length, bqual_length, data (the two parts together).
  for (; !query.Eof(); query.Next()) {
    const std::string data = query.Fields(3).AsString();
    // gtrid_length marks where the global id ends inside data, and the branch qualifier after it
    // is dropped.
    const auto length = static_cast<std::size_t>(query.Fields(1).AsInteger());
    ids.push_back(data.substr(0, length));
  }
  query.Close();
  return ids;
}

bool IsXidText(const std::string& id) {
  // Ids are placed between single quotes in the xa statements, so only letters, digits and hyphens
  // up to 64 characters pass; any other id is left prepared.
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

bool SupportsTwoPhaseCommit(TUniConnection& connection) {
  try {
    TUniQuery query(&connection);
    query.SetSQL("select @@wsrep_on");
    query.Open();
    const bool cluster = !query.Eof() && query.Fields(0).AsInteger() != 0;
    query.Close();
    if (cluster) return false;
  } catch (const TDBError& e) {
    if (e.ConnectionLost()) throw;  // a server without the variable is no cluster node
  }
  try {
    // An error from the listing, such as a missing right, means no two-phase commit; only a lost
    // connection reaches the caller.
    PreparedIds(connection);
    return true;
  } catch (const TDBError& e) {
    if (e.ConnectionLost()) throw;
    return false;
  }
}

std::string SettlePreparedTransactions(TUniConnection& connection, const std::string& prefix,
                                       const std::string& decided) {
  std::string committed;
  int rolledBack = 0;
  // A commit shared by several connections names each of their transactions.
  const std::vector<std::string> decidedIds = SplitText(decided, ',');
  for (const std::string& id : PreparedIds(connection)) {
    // Ids without the prefix belong to other clients and stay untouched.
    if (id.compare(0, prefix.size(), prefix) != 0 || !IsXidText(id)) continue;
    if (std::find(decidedIds.begin(), decidedIds.end(), id) != decidedIds.end()) {
      connection.ExecSQL("xa commit '" + id + "'");
      committed += (committed.empty() ? "" : ",") + id;
    } else {
      connection.ExecSQL("xa rollback '" + id + "'");
      ++rolledBack;
    }
  }
  std::string line;
  // With one id committed and two rolled back, the line names that id and then "(2 transactions)".
  if (!committed.empty()) line = "The last commit of the interrupted run was completed (" + committed + ").";
  if (rolledBack > 0) {
    if (!line.empty()) line += " ";
    line += "Work of the interrupted run that was never committed was rolled back (" + std::to_string(rolledBack) +
            " transaction" + (rolledBack > 1 ? "s" : "") + ").";
  }
  return line;
}

}  // namespace corvina
