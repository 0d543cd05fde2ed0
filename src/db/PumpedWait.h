#pragma once

struct st_mysql;
struct st_mysql_stmt;

namespace corvina {

// Runs a prepared statement through the client library's non-blocking calls: the socket is
// waited on in slices with the event pump between, so that the main thread sees Stop during a
// lock wait. A statement answered within the first slice pumps nothing. Returns what
// mysql_stmt_execute returns. Main thread only (the pump runs event handlers).
int ExecuteStmtPumped(st_mysql* mysql, st_mysql_stmt* stmt);

// Makes the handle accept the non-blocking calls; kept for the life of the handle.
void EnableNonBlocking(st_mysql* mysql);

}  // namespace corvina
