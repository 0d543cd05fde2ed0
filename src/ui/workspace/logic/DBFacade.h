#pragma once

namespace corvina {

class TDBObjectFactory;

// The main window's hold on the destination database: logon through the dialog, logoff.
class TDBFacade {
 public:
  explicit TDBFacade(TDBObjectFactory& factory) : FFactory(factory) {}  // borrowed

  // Closes the connection and its tunnel when open, then shows the logon dialog; true when the
  // connection is open afterwards. The dialog reports its own errors.
  bool Logon();
  // Closes the connection and its tunnel; true when it is closed afterwards.
  bool Logoff();
  bool IsConnected() const;
  TDBObjectFactory& Factory() const { return FFactory; }

 private:
  TDBObjectFactory& FFactory;
};

}  // namespace corvina
