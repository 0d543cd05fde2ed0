#pragma once

namespace corvina::test {

// A port on 127.0.0.1 that nothing listens on: the kernel picks it, and it is released again.
int UnusedLocalPort();

}  // namespace corvina::test
