#include "Shots.h"

namespace corvina::shots {

void AddUpdateShots(TShotList& shots) { (void)shots; }

}  // namespace corvina::shots
