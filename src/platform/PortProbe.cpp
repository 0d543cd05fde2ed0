/*
 * Probes loopback TCP ports by binding to 127.0.0.1. IsFree binds and closes at once, while
 * BindLoopback hands the bound descriptor to its caller.
 */
#include "platform/PortProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace corvina {

int TPortProbe::BindLoopback(int port) {
  if (port <= 0 || port > 65535) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  // Set before bind so the probe judges ports the way such a listener would; the result is not
  // checked.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool TPortProbe::IsFree(int port) {
  const int fd = BindLoopback(port);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace corvina
