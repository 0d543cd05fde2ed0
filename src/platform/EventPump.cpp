#include "platform/EventPump.h"

namespace corvina {

namespace {
TNullEventPump gNullPump;
TEventPump* gPump = &gNullPump;
}  // namespace

TEventPump& CurrentEventPump() { return *gPump; }

void SetCurrentEventPump(TEventPump* pump) { gPump = pump ? pump : &gNullPump; }

}  // namespace corvina
