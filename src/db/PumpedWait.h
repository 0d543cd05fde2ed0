#pragma once

#include <string>

struct st_mysql;
struct st_mysql_stmt;

namespace corvina {

// The client library's non-blocking calls: the socket is waited on in slices with the event pump
// between (on the pump's thread only), so that the main thread sees Stop while the server works
// or waits for a lock. A call answered within the first slice pumps nothing. Each returns what
// its blocking form returns. The handle must accept non-blocking calls (EnableNonBlocking).
int ExecuteStmtPumped(st_mysql* mysql, st_mysql_stmt* stmt);
int CommitPumped(st_mysql* mysql);
int RealQueryPumped(st_mysql* mysql, const std::string& sql);

// Makes the handle accept the non-blocking calls; kept for the life of the handle.
void EnableNonBlocking(st_mysql* mysql);

// Whether a commit here waits with pumps: on the pump's thread while an import runs.
bool CommitWaitsWithPumps();

}  // namespace corvina
