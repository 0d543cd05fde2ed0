#include "db/UniConnection.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/CommitJournal.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/PumpedWait.h"
#include "db/QueryKiller.h"
#include "db/SessionList.h"
#include "db/UniQuery.h"

namespace corvina {

void TMysqlCloser::operator()(st_mysql* mysql) const noexcept { mysql_close(mysql); }
void TMysqlStmtCloser::operator()(st_mysql_stmt* stmt) const noexcept { mysql_stmt_close(stmt); }
void TMysqlResultFreer::operator()(st_mysql_res* result) const noexcept { mysql_free_result(result); }

bool TDBError::ConnectionLost() const {
  switch (FErrorCode) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
    // A cluster node outside its cluster (leaving it, stopping, not yet joined) takes no
    // statement at all: as good as gone.
    case ER_UNKNOWN_COM_ERROR:
      return true;
    default:
      return false;
  }
}

bool TDBError::LockConflict() const { return FErrorCode == ER_LOCK_WAIT_TIMEOUT || FErrorCode == ER_LOCK_DEADLOCK; }

bool TDBError::QueryKilled() const { return FErrorCode == ER_QUERY_INTERRUPTED; }

std::string SqlErrorText(const std::string& sql, const std::string& message) {
  if (sql.empty()) return message;
  return sql + "\r\n" + message;
}

namespace {

std::uint64_t ParseUnsigned(const char* text, unsigned long length) {
  std::uint64_t value = 0;
  if (text == nullptr) return 0;
  const auto [end, ec] = std::from_chars(text, text + length, value);
  return (ec == std::errc() && end == text + length) ? value : 0;
}

}  // namespace

TUniConnection::TUniConnection() : FHelperSessions(std::make_shared<TSessionList>()) {}

TUniConnection::~TUniConnection() {
  // Queries may outlive their connection: they are unbound, so they never reach back to it.
  const std::vector<TUniQuery*> queries = FQueries;
  for (TUniQuery* query : queries) query->SetConnection(nullptr);
  Disconnect();
}

void TUniConnection::SetDatabase(const std::string& database) {
  if (FMysql && !database.empty() && database != FDatabase) {
    if (mysql_select_db(FMysql.get(), database.c_str()) != 0) RaiseLastError({});
  }
  FDatabase = database;
}

std::string TUniConnection::SpecificOption(const std::string& name) const {
  for (const auto& [key, value] : FSpecificOptions) {
    if (SameTextAscii(key, name)) return value;
  }
  return {};
}

void TUniConnection::SetSpecificOption(const std::string& name, const std::string& value) {
  for (auto& [key, current] : FSpecificOptions) {
    if (SameTextAscii(key, name)) {
      current = value;
      return;
    }
  }
  FSpecificOptions.emplace_back(name, value);
}

bool TUniConnection::UseUnicode() const {
  const std::string value = SpecificOption(kUseUnicodeOption);
  return SameTextAscii(value, "True") || (!value.empty() && value != "0" && !SameTextAscii(value, "False"));
}

void TUniConnection::Connect() {
  if (FMysql) return;
  TMysqlHandle handle(mysql_init(nullptr));
  if (!handle) throw TDBError("Cannot create a MySQL client handle: out of memory", CR_OUT_OF_MEMORY);
  MYSQL* mysql = handle.get();
  // TCP always: "localhost" must not silently become a local socket of another server.
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  const unsigned timeout = static_cast<unsigned>(std::max(FConnectTimeout, 1));
  mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  const my_bool reconnect = 0;  // a silent reconnect would lose the transaction and session state
  mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &reconnect);
  if (FMaxAllowedPacket > 0) {
    const std::size_t packet = static_cast<std::size_t>(FMaxAllowedPacket);
    mysql_optionsv(mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &packet);
  }
  const std::string host = FServer.empty() ? "localhost" : FServer;
  // Results of stored procedures need CLIENT_MULTI_RESULTS; multi-statement mode stays off.
  // CLIENT_FOUND_ROWS: an UPDATE reports the rows its condition found, not only those it changed,
  // so a row set to its own values still counts (the grid's apply check, the load's key matches).
  if (mysql_real_connect(mysql, host.c_str(), FUsername.c_str(), FPassword.c_str(),
                         FDatabase.empty() ? nullptr : FDatabase.c_str(), static_cast<unsigned>(FPort), nullptr,
                         CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS) == nullptr) {
    throw TDBError(mysql_error(mysql), mysql_errno(mysql));
  }
  FMysql = std::move(handle);
  ReadServerLimits();
}

void TUniConnection::ReadServerLimits() {
  std::uint64_t value = 0;
  MYSQL* mysql = FMysql.get();
  if (mysql_query(mysql, "select @@max_allowed_packet") == 0) {
    TMysqlResultHandle result(mysql_store_result(mysql));
    if (result) {
      MYSQL_ROW row = mysql_fetch_row(result.get());
      const unsigned long* lengths = mysql_fetch_lengths(result.get());
      if (row != nullptr && lengths != nullptr) value = ParseUnsigned(row[0], lengths[0]);
    }
  }
  TLog::GetGlobal().Debug("Connected to " + ServerVersionFull() + " at " + FServer + ":" + std::to_string(FPort) +
                          ", server max_allowed_packet " + std::to_string(value));
  // Only the client side follows the server; the server's own setting is never touched.
  FMaxAllowedPacket = value;
}

void TUniConnection::CopySettingsFrom(const TUniConnection& other) {
  Disconnect();
  FProviderName = other.FProviderName;
  FServer = other.FServer;
  FPort = other.FPort;
  FUsername = other.FUsername;
  FPassword = other.FPassword;
  FDatabase = other.FDatabase;
  FServers = other.FServers;
  FConnectTimeout = other.FConnectTimeout;
  FSpecificOptions = other.FSpecificOptions;
  FMaxAllowedPacket = other.FMaxAllowedPacket;
}

bool TUniConnection::ServerOfList(const std::string& list, std::size_t index, std::string& host, int& port) {
  std::vector<std::string> entries;
  for (const std::string& entry : SplitText(list, ',')) {
    if (!Trimmed(entry).empty()) entries.push_back(Trimmed(entry));
  }
  if (entries.empty()) return false;
  const std::string& entry = entries[index % entries.size()];
  const std::size_t colon = entry.rfind(':');
  host = entry.substr(0, colon);
  port = kDefaultPort;
  if (colon == std::string::npos) return true;
  const std::string digits = entry.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(digits) < 1 || std::stoi(digits) > 65535) {
    throw Error("The server list \"" + list + "\" has an invalid entry: " + entry + " (host:port is expected).");
  }
  port = std::stoi(digits);
  return true;
}

int TUniConnection::SocketDescriptor() const {
  if (!FMysql) return -1;
  return static_cast<int>(mysql_get_socket(FMysql.get()));
}

void TUniConnection::AbortSocket(int socket) {
  if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

void TUniConnection::KillQuery(std::uint64_t connectionId) { ExecSQL("KILL QUERY " + std::to_string(connectionId)); }

void TUniConnection::Disconnect() {
  if (!FMysql) return;
  const std::vector<TUniQuery*> queries = FQueries;
  for (TUniQuery* query : queries) query->ReleaseHandles();
  FMysql.reset();
  FOpenXid.clear();  // the server ends it with the session
}

st_mysql* TUniConnection::RequireHandle() const {
  if (!FMysql) throw TDBError("Not connected to the database", CR_SERVER_GONE_ERROR);
  return FMysql.get();
}

std::string TUniConnection::ServerVersionFull() const {
  const char* info = mysql_get_server_info(RequireHandle());
  return info ? info : "";
}

std::uint64_t TUniConnection::ConnectionId() const { return mysql_thread_id(RequireHandle()); }

bool TUniConnection::SupportsArrayBinding() const {
  MYSQL* mysql = RequireHandle();
  std::size_t capabilities = 0;
  std::size_t extended = 0;
  mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
  mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended);
  // MySQL servers set CLIENT_MYSQL; MariaDB announces bulk operations in the extended flags.
  return (capabilities & CLIENT_MYSQL) == 0 && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

bool TUniConnection::NoBackslashEscapes() const {
  if (!FMysql) return false;
  unsigned status = 0;
  mariadb_get_infov(FMysql.get(), MARIADB_CONNECTION_SERVER_STATUS, &status);
  return (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
}

void TUniConnection::StartTransaction() {
  if (FJournal != nullptr) {
    // Whatever is left of an XA transaction the server has ended (a deadlock) goes first.
    if (!FOpenXid.empty()) Rollback();
    StartWork();
    return;
  }
  MYSQL* mysql = RequireHandle();
  if (InTransaction()) throw Error("A transaction is already active");
  if (mysql_query(mysql, "start transaction") != 0) RaiseLastError("start transaction");
}

void TUniConnection::MakeNonBlocking() {
  st_mysql* mysql = RequireHandle();
  // A connection opened again may reuse the address: the session id tells the handles apart.
  const unsigned long session = mysql_thread_id(mysql);
  if (mysql == FNonBlockingHandle && session == FNonBlockingSession) return;
  EnableNonBlocking(mysql);
  FNonBlockingHandle = mysql;
  FNonBlockingSession = session;
}

void TUniConnection::ExecXa(const std::string& sql, bool pumped) {
  if (!pumped) {
    ExecSQL(sql);
    return;
  }
  if (RealQueryPumped(RequireHandle(), sql) != 0) RaiseLastError(sql);
}

// During a run the commit's wait (the server's flush to disk) pumps: it can take longer than a
// repaint may wait.
void TUniConnection::Commit() {
  const bool pumped = CommitWaitPumps();
  std::optional<TKillHold> hold;
  if (pumped) hold.emplace();
  if (FOpenXid.empty()) {
    if ((pumped ? CommitPumped(RequireHandle()) : mysql_commit(RequireHandle())) != 0) RaiseLastError("commit");
    return;
  }
  const std::string xid = PrepareWork();
  try {
    FJournal->Prepared(xid);
  } catch (...) {
    // Not recorded, so not committed.
    RollbackPrepared(xid);
    throw;
  }
  CommitPrepared(xid);
}

bool TUniConnection::CommitWaitPumps() {
  if (!CommitWaitsWithPumps()) return false;
  MakeNonBlocking();
  return true;
}

std::string TUniConnection::PrepareWork() {
  if (FOpenXid.empty()) return {};
  const bool pumped = CommitWaitPumps();
  std::optional<TKillHold> hold;
  if (pumped) hold.emplace();
  const std::string xid = FOpenXid;
  ExecXa("xa end '" + xid + "'", pumped);
  ExecXa("xa prepare '" + xid + "'", pumped);
  FOpenXid.clear();
  return xid;
}

void TUniConnection::CommitPrepared(const std::string& xid) {
  const bool pumped = CommitWaitPumps();
  std::optional<TKillHold> hold;
  if (pumped) hold.emplace();
  ExecXa("xa commit '" + xid + "'", pumped);
}

void TUniConnection::RollbackPrepared(const std::string& xid) { ExecSQL("xa rollback '" + xid + "'"); }

void TUniConnection::Rollback() {
  if (FOpenXid.empty()) {
    if (mysql_rollback(RequireHandle()) != 0) RaiseLastError("rollback");
    return;
  }
  const std::string xid = "'" + FOpenXid + "'";
  FOpenXid.clear();
  try {
    ExecSQL("xa end " + xid);
  } catch (const TDBError& e) {
    // A deadlock has rolled the work back already; the XA transaction still wants its rollback.
    if (e.ConnectionLost()) throw;
  }
  try {
    ExecSQL("xa rollback " + xid);
  } catch (const TDBError& e) {
    // Unknown to the server: nothing of it is left to undo.
    if (e.ErrorCode() != ER_XAER_NOTA) throw;
  }
}

void TUniConnection::SetCommitJournal(TCommitJournal* journal) {
  // Settled work is committed already: what an open XA transaction holds is given up.
  if (!FOpenXid.empty() && Connected()) Rollback();
  FOpenXid.clear();
  FJournal = journal;
}

void TUniConnection::StartWork() {
  if (FJournal == nullptr || !FOpenXid.empty()) return;
  const std::string xid = FJournal->NextTransactionId();
  ExecSQL("xa start '" + xid + "'");
  FOpenXid = xid;
}

bool TUniConnection::InTransaction() const {
  if (!FMysql) return false;
  unsigned status = 0;
  mariadb_get_infov(FMysql.get(), MARIADB_CONNECTION_SERVER_STATUS, &status);
  return (status & SERVER_STATUS_IN_TRANS) != 0;
}

std::uint64_t TUniConnection::ExecStatement(const std::string& sql, const std::string& errorPrefix) {
  MYSQL* mysql = RequireHandle();
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) RaiseLastError(errorPrefix);
  std::uint64_t affected = 0;
  // Drain every result (a procedure call may return several) so the connection stays in sync.
  for (bool first = true;; first = false) {
    TMysqlResultHandle result(mysql_store_result(mysql));
    if (!result && mysql_field_count(mysql) != 0) RaiseLastError(errorPrefix);
    if (first && !result) affected = mysql_affected_rows(mysql);
    const int next = mysql_next_result(mysql);
    if (next > 0) RaiseLastError(errorPrefix);
    if (next != 0) break;
  }
  return affected;
}

std::string TUniConnection::EscapeString(std::string_view text) const {
  MYSQL* mysql = RequireHandle();
  std::string out(text.size() * 2 + 1, '\0');
  const unsigned long length = mysql_real_escape_string(mysql, out.data(), text.data(), text.size());
  out.resize(length);
  return out;
}

void TUniConnection::RaiseLastError(const std::string& sql) {
  MYSQL* mysql = RequireHandle();
  RaiseError(sql, mysql_error(mysql), mysql_errno(mysql));
}

void TUniConnection::RaiseError(const std::string& sql, const std::string& message, unsigned code) {
  TDBError error(SqlErrorText(sql, message), code);
  if (error.ConnectionLost()) Disconnect();
  throw error;
}

void TUniConnection::AttachQuery(TUniQuery* query) {
  if (std::find(FQueries.begin(), FQueries.end(), query) == FQueries.end()) FQueries.push_back(query);
}

void TUniConnection::DetachQuery(TUniQuery* query) { std::erase(FQueries, query); }

TTransactionScope::TTransactionScope(TUniConnection& connection) : FConnection(connection) {
  FConnection.StartTransaction();
}

TTransactionScope::~TTransactionScope() {
  if (FDone || !FConnection.Connected()) return;
  try {
    FConnection.Rollback();
  } catch (const std::exception& e) {
    // A destructor must not throw; the failure is logged and the connection is already closed
    // when it was lost.
    TLog::GetGlobal().Error(std::string("Rollback failed: ") + e.what());
  }
}

void TTransactionScope::Commit() {
  FConnection.Commit();
  FDone = true;
}

}  // namespace corvina
