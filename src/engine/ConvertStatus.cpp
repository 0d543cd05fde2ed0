#include "engine/ConvertStatus.h"

#include "platform/Clock.h"

namespace corvina {

void TConvertStatus::Start() {
  ConvertedRows = 0;
  ErrorRows = 0;
  StopMessage.clear();
  LastError.clear();
  StartTick = static_cast<double>(TClock::TickCount());
  Raise(OnStart);
}

void TConvertStatus::Finish() {
  EndTick = static_cast<double>(TClock::TickCount());
  Raise(OnEnd);
}

void TConvertStatus::FixTotal() {
  if (ConvertedRows != TotalRows && ErrorRows == 0) TotalRows = ConvertedRows;
}

double TConvertStatus::ElapsedMs() const { return static_cast<double>(TClock::TickCount()) - StartTick; }

}  // namespace corvina
