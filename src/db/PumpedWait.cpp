#include "db/PumpedWait.h"

#include <mysql.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

#include "base/Errors.h"
#include "platform/EventPump.h"

namespace corvina {
namespace {

using TSteady = std::chrono::steady_clock;

constexpr int kSliceMs = static_cast<int>(TThrottledEventPump::kIntervalMs);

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
      timed ? TSteady::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(mysql)) : TSteady::time_point::max();
  for (;;) {
    int slice = kSliceMs;
    if (timed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TSteady::now()).count();
      if (left <= 0) return MYSQL_WAIT_TIMEOUT;
      if (left < slice) slice = static_cast<int>(left);
    }
    socket.revents = 0;
    const int ready = poll(&socket, 1, slice);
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
    if (ready == 0) PumpInWait();
  }
}

}  // namespace

void EnableNonBlocking(st_mysql* mysql) {
  if (mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr) != 0) throw Error("The connection takes no non-blocking calls.");
}

int ExecuteStmtPumped(st_mysql* mysql, st_mysql_stmt* stmt) {
  int result = 0;
  int status = mysql_stmt_execute_start(&result, stmt);
  while (status != 0) status = mysql_stmt_execute_cont(&result, stmt, WaitForSocket(mysql, status));
  return result;
}

}  // namespace corvina
