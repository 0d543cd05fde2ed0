#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Errors.h"

// The client library's handles, declared here so that users of the connection need not include
// <mysql.h>. st_mysql is MYSQL, st_mysql_stmt is MYSQL_STMT, st_mysql_res is MYSQL_RES.
struct st_mysql;
struct st_mysql_stmt;
struct st_mysql_res;

namespace corvina {

// Owning handles of the client library.
struct TMysqlCloser {
  void operator()(st_mysql* mysql) const noexcept;
};
struct TMysqlStmtCloser {
  void operator()(st_mysql_stmt* stmt) const noexcept;
};
struct TMysqlResultFreer {
  void operator()(st_mysql_res* result) const noexcept;
};
using TMysqlHandle = std::unique_ptr<st_mysql, TMysqlCloser>;
using TMysqlStmtHandle = std::unique_ptr<st_mysql_stmt, TMysqlStmtCloser>;
using TMysqlResultHandle = std::unique_ptr<st_mysql_res, TMysqlResultFreer>;

// A database error: the message is shown or logged unchanged; the client or server error number
// lets callers tell a lost connection from a rejected statement.
class TDBError : public Error {
 public:
  TDBError(const std::string& message, unsigned errorCode) : Error(message), FErrorCode(errorCode) {}
  unsigned ErrorCode() const { return FErrorCode; }
  // The connection broke (server gone, lost, killed, a cluster node out of its cluster); the
  // connection is closed already.
  bool ConnectionLost() const;
  // A lock wait timed out or a deadlock was found: nothing wrong with the rows themselves.
  bool LockConflict() const;
  // KILL QUERY ended the statement (a run's Stop): the connection and the rows are fine.
  bool QueryKilled() const;

 private:
  unsigned FErrorCode = 0;
};

// SQL text + CR LF + the database's message: the form every database layer raises.
std::string SqlErrorText(const std::string& sql, const std::string& message);

class TUniQuery;
class TCommitJournal;
class TSessionList;

// One MySQL/MariaDB connection over Connector/C. Always TCP, always utf8mb4, never multi-statement
// mode. Settings are kept while disconnected and used by the next Connect.
class TUniConnection {
 public:
  static constexpr int kDefaultPort = 3306;
  static constexpr int kDefaultConnectTimeout = 15;  // seconds
  static constexpr const char* kMySQLProvider = "MySQL";
  static constexpr const char* kUseUnicodeOption = "UseUnicode";

  TUniConnection();
  ~TUniConnection();
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  // Settings.
  const std::string& ProviderName() const { return FProviderName; }
  void SetProviderName(std::string name) { FProviderName = std::move(name); }
  const std::string& Server() const { return FServer; }
  void SetServer(std::string server) { FServer = std::move(server); }
  int Port() const { return FPort; }
  void SetPort(int port) { FPort = port; }
  const std::string& Username() const { return FUsername; }
  void SetUsername(std::string user) { FUsername = std::move(user); }
  const std::string& Password() const { return FPassword; }
  void SetPassword(std::string password) { FPassword = std::move(password); }
  const std::string& Database() const { return FDatabase; }
  // While connected this switches the current schema at once (failure raises and keeps the old
  // one); otherwise it is used by the next Connect. An empty name connects without a schema.
  void SetDatabase(const std::string& database);
  // Servers of a cluster or of several copies, "host:port,host:port,...": a load writing over
  // several connections sends connection i to entry i mod count (empty: all to Server/Port).
  const std::string& Servers() const { return FServers; }
  void SetServers(std::string servers) { FServers = std::move(servers); }
  // Entry index mod count of such a list ("host" alone: the default port); false for an empty list.
  static bool ServerOfList(const std::string& list, std::size_t index, std::string& host, int& port);
  int ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int seconds) { FConnectTimeout = seconds; }

  // Provider options ("UseUnicode" = "True"/"False"); names compared without regard to case.
  // Absent options read as empty text. The connection always talks utf8mb4 whatever UseUnicode
  // says; the option is kept for the writers that look at it.
  std::string SpecificOption(const std::string& name) const;
  void SetSpecificOption(const std::string& name, const std::string& value);
  bool UseUnicode() const;

  // Takes every setting of another connection (server and port included, so a connection made
  // through a tunnel's local end goes through the same tunnel); this one is disconnected first.
  void CopySettingsFrom(const TUniConnection& other);

  // Connecting. Connect on an open connection does nothing. A failure raises TDBError with the
  // client library's message unchanged and leaves the connection closed.
  void Connect();
  void Disconnect();
  bool Connected() const { return FMysql != nullptr; }

  // Facts of the open connection (raise when closed).
  std::string ServerVersionFull() const;
  std::uint64_t ConnectionId() const;
  // The server's max_allowed_packet as read at connect (0 when it could not be read). The client
  // limit is set to it for the next connect; the server setting is never changed.
  std::uint64_t MaxAllowedPacket() const { return FMaxAllowedPacket; }
  // The server announces MariaDB's bulk array binding.
  bool SupportsArrayBinding() const;
  // The session's SQL mode includes NO_BACKSLASH_ESCAPES (false when closed).
  bool NoBackslashEscapes() const;

  // Transactions. StartTransaction while one is active raises (with a commit journal it opens the
  // next XA transaction instead).
  void StartTransaction();
  void Commit();
  void Rollback();
  // Asks the server's status, so a statement that committed implicitly (DDL) is seen.
  bool InTransaction() const;

  // Two-phase commits: while a journal is set, StartWork opens each transaction as an XA
  // transaction, and Commit prepares it, tells the journal, then commits it. Rollback ends it.
  // A writer calls StartWork before each statement that writes; without a journal it does
  // nothing. Setting a journal (or none) ends an open XA transaction by committing it.
  void SetCommitJournal(TCommitJournal* journal);  // borrowed
  TCommitJournal* CommitJournal() const { return FJournal; }
  void StartWork();
  bool InXaTransaction() const { return !FOpenXid.empty(); }
  // The first phase alone, for a commit shared by several connections: ends and prepares the
  // open XA transaction and returns its id (empty, and nothing done, when none is open). The
  // caller records the ids, then commits each with CommitPrepared or undoes it with
  // RollbackPrepared.
  std::string PrepareWork();
  void CommitPrepared(const std::string& xid);
  void RollbackPrepared(const std::string& xid);

  // Sessions of other connections writing for this one's load: a stop ends their statements too.
  // Shared with a query killer, which reads the list from another thread.
  std::shared_ptr<TSessionList> HelperSessions() const { return FHelperSessions; }

  // The socket of the open connection (-1 when closed), taken by the owner of a worker that may
  // have to be stopped from another thread.
  int SocketDescriptor() const;
  // Shuts a socket down from any thread: a read blocked on it fails at once and the connection
  // that owns it is lost. For a reader that cannot be reached by KILL QUERY.
  static void AbortSocket(int socket);

  // Ends the statement running on another connection of this server ("KILL QUERY id"); that
  // connection stays open and its statement fails.
  void KillQuery(std::uint64_t connectionId);

  // Runs one statement as text (rows it returns are dropped); returns the affected row count.
  // Failure raises the SQL text + CR LF + the database's message.
  std::uint64_t ExecSQL(const std::string& sql) { return ExecStatement(sql, sql); }
  // The same with another prefix for the message; an empty prefix leaves the message alone.
  std::uint64_t ExecStatement(const std::string& sql, const std::string& errorPrefix);

  // The raw handle for escaping and the query layer; nullptr when closed. Borrowed.
  st_mysql* Handle() const { return FMysql.get(); }
  // Lets the open handle take the client library's non-blocking calls (db/PumpedWait.h).
  void MakeNonBlocking();
  // mysql_real_escape_string under the connection's character set and SQL mode (raises when
  // closed). Quotes are not added.
  std::string EscapeString(std::string_view text) const;

  // Raises TDBError for the last error of the handle: prefix (may be empty) + CR LF + message.
  // A lost connection is closed first, so nothing stays half-open.
  [[noreturn]] void RaiseLastError(const std::string& sql);
  [[noreturn]] void RaiseError(const std::string& sql, const std::string& message, unsigned code);

  // Queries bound to this connection register so that their statement handles are released
  // before the connection closes.
  void AttachQuery(TUniQuery* query);  // borrowed
  void DetachQuery(TUniQuery* query);

 private:
  void ReadServerLimits();
  st_mysql* RequireHandle() const;
  void ExecXa(const std::string& sql, bool pumped);
  // Whether a commit's waits pump (during a run, on the pump's thread); the handle is then
  // non-blocking.
  bool CommitWaitPumps();

  std::string FProviderName = kMySQLProvider;
  std::string FServer;
  int FPort = kDefaultPort;
  std::string FUsername;
  std::string FPassword;
  std::string FDatabase;
  std::string FServers;
  int FConnectTimeout = kDefaultConnectTimeout;
  std::vector<std::pair<std::string, std::string>> FSpecificOptions;
  TMysqlHandle FMysql;
  std::uint64_t FMaxAllowedPacket = 0;
  std::vector<TUniQuery*> FQueries;    // borrowed
  TCommitJournal* FJournal = nullptr;  // borrowed
  std::string FOpenXid;                // the XA transaction open on this connection
  std::shared_ptr<TSessionList> FHelperSessions;
  st_mysql* FNonBlockingHandle = nullptr;  // the handle made non-blocking, with its session id
  unsigned long FNonBlockingSession = 0;
};

// Rolls back when it is left without Commit (an exception passing through).
class TTransactionScope {
 public:
  explicit TTransactionScope(TUniConnection& connection);
  ~TTransactionScope();
  TTransactionScope(const TTransactionScope&) = delete;
  TTransactionScope& operator=(const TTransactionScope&) = delete;
  void Commit();

 private:
  TUniConnection& FConnection;  // borrowed
  bool FDone = false;
};

}  // namespace corvina
