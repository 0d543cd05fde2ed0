#pragma once

namespace corvina {

// Local ports on the loopback interface. A port is free when bind() on 127.0.0.1 succeeds; the
// probe binds the way a listener of ours does (SO_REUSEADDR), so a port left in TIME_WAIT by an
// earlier run counts as free while one with a live listener (on any address) does not.
class TPortProbe {
 public:
  static bool IsFree(int port);
  // A TCP socket bound to 127.0.0.1:port (not yet listening), or -1 when the port is taken or
  // out of range. The caller owns the descriptor. Keeping the probe's socket for the listener
  // leaves no gap in which another program could take the port.
  static int BindLoopback(int port);
};

}  // namespace corvina
