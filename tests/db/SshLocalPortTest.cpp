#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "base/Errors.h"
#include "db/SshTunnel.h"
#include "platform/PortProbe.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The first port of a run of `count` free ports at or after `from`. Each test searches its own
// range, since ctest runs them side by side.
int FreeRun(int from, int count) {
  for (int start = from; start < from + 2000; start += count + 1) {
    bool free = true;
    for (int port = start; port <= start + count && free; ++port) free = TPortProbe::IsFree(port);
    if (free) return start;
  }
  ADD_FAILURE() << "no run of free local ports";
  return 0;
}

std::vector<int> Occupy(int start, int count) {
  std::vector<int> sockets;
  for (int port = start; port < start + count; ++port) {
    const int fd = TPortProbe::BindLoopback(port);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(listen(fd, 1), 0);
    sockets.push_back(fd);
  }
  return sockets;
}

TEST(TSSHConnectionLocalPort, StartsAt4217) { EXPECT_EQ(TSSHConnection().LocalPort(), 4217); }

TEST(TSSHConnectionLocalPort, NineteenBusyPortsStillFindTheTwentieth) {
  const int start = FreeRun(41000, 20);
  const auto busy = Occupy(start, 19);
  TSSHConnection tunnel;
  tunnel.SetLocalPort(start);
  tunnel.FindFreeLocalPort();
  EXPECT_EQ(tunnel.LocalPort(), start + 19);
  for (const int fd : busy) close(fd);
}

TEST(TSSHConnectionLocalPort, TwentyBusyPortsAbort) {
  const int start = FreeRun(45000, 21);
  const auto busy = Occupy(start, 20);
  TSSHConnection tunnel;
  tunnel.SetLocalPort(start);
  EXPECT_THAT([&] { tunnel.FindFreeLocalPort(); },
              ThrowsMessage<Error>(StrEq("Can not use SSH tunneling: bing listen port error.")));
  // The search is not reset: the next one goes on from where this one stopped.
  EXPECT_EQ(tunnel.LocalPort(), start + 19);
  for (const int fd : busy) close(fd);
  tunnel.FindFreeLocalPort();
  EXPECT_EQ(tunnel.LocalPort(), start + 19);
}

}  // namespace
}  // namespace corvina
