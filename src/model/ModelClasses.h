#pragma once

namespace corvina {

// Makes the option classes of the text import reachable by the qualified names the session
// object factory asks for ("UTxtSourceOptions.TTxtSourceOptions", the set, destination and
// item map classes). Called once at start-up.
void RegisterModelClasses();

}  // namespace corvina
