#pragma once

namespace corvina {

// SIGTERM and SIGINT ask an unattended job to stop at the next row, so that its open rows are
// committed and the row to resume from is logged; a second signal ends the process at once.
void InstallStopSignals();
bool StopSignalReceived();

}  // namespace corvina
