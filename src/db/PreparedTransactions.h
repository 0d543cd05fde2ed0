#pragma once

#include <string>

namespace corvina {

class TUniConnection;

// Whether the server can run this connection's transactions in two phases and list the prepared
// ones later: a Galera node cannot, and a user may lack the right to list them.
bool SupportsTwoPhaseCommit(TUniConnection& connection);

// Ends the prepared transactions whose ids begin with prefix, left by a client that died between
// the prepare and the commit: `decided` (whose commit was recorded; several ids separated by
// commas for a commit shared by several connections) is committed, every other one
// is rolled back. Returns a line for the log, empty when there was nothing to end.
std::string SettlePreparedTransactions(TUniConnection& connection, const std::string& prefix,
                                       const std::string& decided);

}  // namespace corvina
