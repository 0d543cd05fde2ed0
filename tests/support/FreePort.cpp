#include "support/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace corvina::test {

int UnusedLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("cannot open a socket to find a free port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // sin_port stays 0 from the value-initialisation above, which makes bind pick a free port.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  // The socket is closed before the result is checked, so it is released on failure too.
  close(fd);
  if (!ok) throw std::runtime_error("cannot bind 127.0.0.1 to find a free port");
  // The port comes back in network byte order and is converted to host order.
  return ntohs(address.sin_port);
}

}  // namespace corvina::test
