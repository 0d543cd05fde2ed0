#include "db/PumpedWait.h"

#include <mysql.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/Errors.h"
#include "platform/EventPump.h"
#include "platform/RunActivity.h"

namespace corvina {
namespace {

using TSteady = std::chrono::steady_clock;

// Short slices: the pump runs once its interval has passed since its last pump, wherever that was.
constexpr int kSliceMs = 10;

short PollEvents(int status) {
  short events = 0;
  if ((status & MYSQL_WAIT_READ) != 0) events |= POLLIN;
  if ((status & MYSQL_WAIT_WRITE) != 0) events |= POLLOUT;
  if ((status & MYSQL_WAIT_EXCEPT) != 0) events |= POLLPRI;
  return events;
}

// What the library waits for (status), as the event that happened for its _cont call.
int WaitForSocket(st_mysql* mysql, int status) {
  pollfd socket{};
  socket.fd = mysql_get_socket(mysql);
  socket.events = PollEvents(status);
  const bool timed = (status & MYSQL_WAIT_TIMEOUT) != 0;
  const TSteady::time_point deadline =
      timed ? TSteady::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(mysql))
            : TSteady::time_point::max();
  // Slices end at fixed times, so that an interrupted poll does not start its slice again.
  TSteady::time_point sliceEnd = TSteady::now() + std::chrono::milliseconds(kSliceMs);
  for (;;) {
    const TSteady::time_point now = TSteady::now();
    if (timed && now >= deadline) return MYSQL_WAIT_TIMEOUT;
    if (now >= sliceEnd) {
      if (OnPumpThread()) PumpInWaitIfDue();
      sliceEnd = TSteady::now() + std::chrono::milliseconds(kSliceMs);
      continue;
    }
    const TSteady::time_point until = std::min(sliceEnd, deadline);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    socket.revents = 0;
    const int ready = poll(&socket, 1, static_cast<int>(wait));
    if (ready > 0) {
      int happened = 0;
      if ((socket.revents & POLLIN) != 0) happened |= MYSQL_WAIT_READ;
      if ((socket.revents & POLLOUT) != 0) happened |= MYSQL_WAIT_WRITE;
      if ((socket.revents & POLLPRI) != 0) happened |= MYSQL_WAIT_EXCEPT;
      // A closed or broken socket: the library's own read or write then reports the loss.
      if (happened == 0) happened = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
      return happened;
    }
    if (ready < 0 && errno != EINTR) return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
  }
}

}  // namespace

void EnableNonBlocking(st_mysql* mysql) {
  if (mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr) != 0)
    throw Error("The connection takes no non-blocking calls.");
}

int ExecuteStmtPumped(st_mysql* mysql, st_mysql_stmt* stmt) {
  int result = 0;
  int status = mysql_stmt_execute_start(&result, stmt);
  while (status != 0) status = mysql_stmt_execute_cont(&result, stmt, WaitForSocket(mysql, status));
  return result;
}

int CommitPumped(st_mysql* mysql) {
  my_bool result = 0;
  int status = mysql_commit_start(&result, mysql);
  while (status != 0) status = mysql_commit_cont(&result, mysql, WaitForSocket(mysql, status));
  return result;
}

int RealQueryPumped(st_mysql* mysql, const std::string& sql) {
  int result = 0;
  int status = mysql_real_query_start(&result, mysql, sql.data(), sql.size());
  while (status != 0) status = mysql_real_query_cont(&result, mysql, WaitForSocket(mysql, status));
  return result;
}

bool CommitWaitsWithPumps() { return OnPumpThread() && TRunActivity::IsRunActive(); }

}  // namespace corvina
