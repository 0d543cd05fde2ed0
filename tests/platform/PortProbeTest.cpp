/*
 * Checks TPortProbe. IsFree says whether a TCP port can be bound on loopback, and BindLoopback
 * returns a socket bound to that port there, or -1. The tests get a real port by binding port 0
 * and asking the kernel which port it gave.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/PortProbe.h"

namespace corvina {
namespace {

// A listening socket on the given address and a port the kernel picks.
int ListenAnywhere(in_addr_t address, int& port) {
  // sin_port stays zero from value-initialisation, so bind lets the kernel choose, and getsockname
  // reads the choice back.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(listen(fd, 1), 0);
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  port = ntohs(a.sin_port);
  return fd;
}

TEST(TPortProbe, APortWithAListenerIsNotFree) {
  // A listener on loopback and a listener on every interface both make the port busy for the
  // probe.
  for (const in_addr_t address : {INADDR_LOOPBACK, INADDR_ANY}) {
    SCOPED_TRACE(address);
    int port = 0;
    const int fd = ListenAnywhere(address, port);
    EXPECT_FALSE(TPortProbe::IsFree(port));
    EXPECT_EQ(TPortProbe::BindLoopback(port), -1);
    close(fd);
    EXPECT_TRUE(TPortProbe::IsFree(port));
  }
}

TEST(TPortProbe, BindLoopbackKeepsThePort) {
  int port = 0;
  close(ListenAnywhere(INADDR_LOOPBACK, port));
  // The port was freed by close. The returned socket now holds it, so IsFree turns false once it
  // listens.
  const int fd = TPortProbe::BindLoopback(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(listen(fd, 1), 0);
  EXPECT_FALSE(TPortProbe::IsFree(port));
  sockaddr_in a{};
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_LOOPBACK);  // never on all interfaces
  close(fd);
}

TEST(TPortProbe, PortsOutOfRangeAreNeverFree) {
  for (const int port : {-1, 0, 65536}) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(TPortProbe::IsFree(port));
  }
}

}  // namespace
}  // namespace corvina
