/*
 * Validates and writes the files of a batch-file dialog. TBatchOptions checks the three file names
 * and writes the script; TLogonBatchOptions checks both logons first and, when writing, saves them
 * into the session file before the base class writes the script.
 */
#include "ui/tasks/logic/BatchOptions.h"

#include "db/LogonOption.h"
#include "model/SessionFiles.h"
#include "ui/tasks/logic/BatchScript.h"

namespace corvina {

namespace {

// A missing logon passes; a failing one copies its ErrorMessage into message.
bool LogonPasses(TDBLogonOption* logon, std::string& message) {
  if (logon == nullptr || logon->Validate()) return true;
  message = logon->ErrorMessage;
  return false;
}

}  // namespace

bool TBatchOptions::CheckOptions() {
  Message.clear();
  if (SessionFile.empty()) {
    Message = "Please enter sessoin file name.";
  } else if (LogFile.empty()) {
    Message = "Please enter log file name.";
  } else if (BatchFile.empty()) {
    Message = "Please enter batch file name.";
  }
  return Message.empty();
}

void TBatchOptions::WriteBatch(const std::string& program) {
  WriteScriptFile(BatchFile, BatchScriptText(program, Key, SessionFile, LogFile));
}

bool TLogonBatchOptions::CheckOptions() {
  Message.clear();
  // Source is checked before destination, and both before the file names, so a logon error is the
  // one reported.
  if (!LogonPasses(FSourceLogonOption, Message) || !LogonPasses(FDestLogonOption, Message)) return false;
  return TBatchOptions::CheckOptions();
}

void TLogonBatchOptions::WriteBatch(const std::string& program) {
  for (auto [logon, section] : {std::pair{FSourceLogonOption, kSourceDBSectionName},
                                std::pair{FDestLogonOption, kTargetDBSectionName}}) {
    if (logon == nullptr) continue;
    const bool before = logon->IniWithoutPassword;
    // The password is left out unless SavePassword is set; the previous flag is restored
    // afterwards, also when SaveToIni throws.
    logon->IniWithoutPassword = !SavePassword;
    try {
      logon->SaveToIni(SessionFile, section);
    } catch (...) {
      logon->IniWithoutPassword = before;
      throw;
    }
    logon->IniWithoutPassword = before;
  }
  TBatchOptions::WriteBatch(program);
}

}  // namespace corvina
