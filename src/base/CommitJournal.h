#pragma once

#include <string>

namespace corvina {

// Told about each commit between its prepare and its commit (two-phase commits): whatever it
// records then survives a client killed before the commit returns, and names the transaction
// that the server either holds prepared or has committed.
class TCommitJournal {
 public:
  virtual ~TCommitJournal() = default;
  // The ids of this journal's transactions begin with it.
  virtual std::string TransactionPrefix() const = 0;
  // The last transaction recorded as prepared, whose commit may not have returned (empty: none).
  // Found prepared on the server, it is to be committed.
  virtual std::string DecidedTransaction() const = 0;
  // The id of the next transaction: letters, digits and '-' only, at most 64 characters.
  virtual std::string NextTransactionId() = 0;
  // The transaction is prepared and commits next. Raising rolls it back instead.
  virtual void Prepared(const std::string& transactionId) = 0;
};

}  // namespace corvina
