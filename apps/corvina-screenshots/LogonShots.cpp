#include "Shots.h"

namespace corvina::shots {

void AddLogonShots(TShotList& shots) { (void)shots; }

}  // namespace corvina::shots
