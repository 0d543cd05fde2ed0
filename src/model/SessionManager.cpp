/*
 * Decides when a changed session is offered for saving, and moves a wizard's pages and its session
 * into each other around save, load and close. The dialogs live in one function-static
 * TSessionDialogs shared by every manager. With no SaveDialog installed, saving only reports
 * whether the session's file already exists.
 */
#include "model/SessionManager.h"

#include <exception>
#include <filesystem>

#include "base/Log.h"
#include "model/ConvertSession.h"
#include "platform/UserPrompt.h"

namespace corvina {

TSessionDialogs& TSessionManager::Dialogs() {
  static TSessionDialogs dialogs;
  return dialogs;
}

bool TSessionManager::ShouldOfferSave(TTaskSession& session) const {
  if (session.IsBlank() || !session.IsModified()) return false;
  return CurrentUserPrompt().Confirm("Save changed session now?\r\n" + session.DisplayName(), false);
}

bool TSessionManager::SaveWithDialog(TTaskSession& session) {
  bool makeBatch = false;
  if (Dialogs().SaveDialog) Dialogs().SaveDialog(session, makeBatch);
  std::error_code ec;
  // The result is decided by whether the file exists, not by the dialog's answer, so a file saved
  // earlier counts even when the dialog is cancelled. The batch file dialog opens only for an
  // existing file.
  const bool exists = !session.FileName().empty() && std::filesystem::is_regular_file(session.FileName(), ec);
  if (exists && makeBatch && Dialogs().MakeBatchFile)
    Dialogs().MakeBatchFile(session.FileName(), FLogonBatchFileCreator);
  return exists;
}

bool TConvertSessionSaveLoadAgent::QueryClose() {
  bool valid = true;
  try {
    // Pages are copied into the options before ShouldOfferSave reads IsModified. valid stays true
    // unless ValidateAll ran and failed, and that value is what the catch returns.
    FFormMapper.SaveAll();
    if (!FManager.ShouldOfferSave(FSession)) return true;
    valid = FFormMapper.ValidateAll();
    if (!valid) return false;
    FManager.SaveWithDialog(FSession);
    return true;
  } catch (const std::exception& e) {
    // Closing must stay possible even when saving went wrong; the reason is kept in the log.
    TLog::GetGlobal().Error(std::string("TConvertSessionSaveLoadAgent.QueryClose: ") + e.what());
    return valid;
  }
}

bool TConvertSessionSaveLoadAgent::SaveSession() {
  if (!FFormMapper.ValidateAll()) return false;
  FFormMapper.SaveAll();
  return FManager.SaveWithDialog(FSession);
}

void TConvertSessionSaveLoadAgent::LoadSession(const std::string& fileName) {
  FSession.LoadFromFile(fileName);
  FFormMapper.LoadAll();
}

}  // namespace corvina
