/*
 * Forwards logon and logoff to the factory's logon object and reads the state from its connection.
 */
#include "ui/workspace/logic/DBFacade.h"

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"

namespace corvina {

bool TDBFacade::Logon() {
  TDBLogon& logon = *FFactory.Logon();
  // Logs off first, so every logon starts from a closed connection.
  logon.Logoff();
  return logon.LogonWithDialog();
}

bool TDBFacade::Logoff() {
  FFactory.Logon()->Logoff();
  return !IsConnected();
}

bool TDBFacade::IsConnected() const { return FFactory.Connection()->Connected(); }

}  // namespace corvina
