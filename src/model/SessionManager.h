#pragma once

#include <functional>
#include <string>

namespace corvina {

class TLogonBatchFileCreator;
class TTaskSession;

// What the session manager needs of the windows that ask for a file name and make a batch file;
// the desktop program installs them, the command-line job has none.
struct TSessionDialogs {
  // Asks for the file name (starting with the session's file name) and saves through the saver;
  // returns whether the user confirmed, and whether "Save && Make Batch File" was chosen.
  std::function<bool(TTaskSession& session, bool& makeBatch)> SaveDialog;
  // Opens the batch file dialog for a saved session file.
  std::function<void(const std::string& sessionFile, TLogonBatchFileCreator* logonBatchFileCreator)> MakeBatchFile;
};

// Decides when a changed session is offered for saving, and runs the save dialog.
class TSessionManager {
 public:
  // True when the session is not blank, is modified, and the user answers Yes to
  // "Save changed session now?\r\n" + its display name (the command-line job answers No).
  bool ShouldOfferSave(TTaskSession& session) const;
  // Whether the session's file exists after the dialog; without a dialog nothing is saved.
  bool SaveWithDialog(TTaskSession& session);

  void SetLogonBatchFileCreator(TLogonBatchFileCreator* creator) { FLogonBatchFileCreator = creator; }  // borrowed
  TLogonBatchFileCreator* LogonBatchFileCreator() const { return FLogonBatchFileCreator; }

  static TSessionDialogs& Dialogs();

 private:
  TLogonBatchFileCreator* FLogonBatchFileCreator = nullptr;  // borrowed
};

// The wizard's pages as the agent sees them: pages into options, options into pages, checks.
class TSessionFormMapper {
 public:
  virtual ~TSessionFormMapper() = default;
  virtual void SaveAll() = 0;
  virtual void LoadAll() = 0;
  virtual bool ValidateAll() = 0;
};

// How a wizard saves and loads its session.
class TConvertSessionSaveLoadAgent {
 public:
  TConvertSessionSaveLoadAgent(TTaskSession& session, TSessionFormMapper& mapper, TSessionManager& manager)
      : FSession(session), FFormMapper(mapper), FManager(manager) {}

  // May the wizard close? Errors inside are swallowed (logged) and the answer is then true,
  // unless the pages had already failed their checks.
  bool QueryClose();
  bool SaveSession();
  void LoadSession(const std::string& fileName);

 private:
  TTaskSession& FSession;           // borrowed
  TSessionFormMapper& FFormMapper;  // borrowed
  TSessionManager& FManager;        // borrowed
};

}  // namespace corvina
