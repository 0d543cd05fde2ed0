#include "Shots.h"

namespace corvina::shots {

void AddWorkspaceShots(TShotList& shots) { (void)shots; }

}  // namespace corvina::shots
