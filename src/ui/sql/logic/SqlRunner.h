#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/UniResultStream.h"

namespace corvina {

class TUniConnection;

// What a run asks of the worker.
struct TSqlRunRequest {
  std::string Text;
  bool IsQuery = false;   // open as a query; otherwise a script whose last rows are kept
  bool Counting = false;  // count the records first (a query only)
  std::string Schema;     // switched to before the run when not empty
  int ChunkRows = 1000;
};

// What the worker reports. Every callback runs on the worker thread: the window passes it on to
// its own thread. The worker never logs, prompts or pumps.
struct TSqlRunEvents {
  // A result is open: its columns and, when counted, its record count (else -1).
  std::function<void(const std::vector<TUniColumn>& columns, std::int64_t recordCount)> Opened;
  // Further rows; eof once the result is exhausted. A chunk belongs to the receiver.
  std::function<void(std::shared_ptr<const TRowChunk> chunk, bool eof)> Rows;
  // A script statement without rows affected this many rows.
  std::function<void(std::uint64_t rowsAffected)> Affected;
  // The query ran a statement that returned no rows (such as "select ... into").
  std::function<void(std::uint64_t rowsAffected)> QueryExecuted;
  // The run failed (the query's or a script statement's message); rows already sent stay.
  std::function<void(const std::string& message)> Failed;
  // The count could not be made: the run goes on without it.
  std::function<void()> CountingOff;
  // The run (or a fetch of more rows) has ended.
  std::function<void()> Finished;
};

// The SQL window's own connection and the thread that owns it: a streaming result blocks every
// other statement on its connection, and a long statement must not freeze the window. One job at
// a time; a half-read result stays open between jobs until the next fetch, run or close.
class TSqlRunner {
 public:
  TSqlRunner(std::unique_ptr<TUniConnection> connection, TSqlRunEvents events);
  // Ends a running statement through killer when given (see Cancel), then joins the thread.
  ~TSqlRunner();
  TSqlRunner(const TSqlRunner&) = delete;
  TSqlRunner& operator=(const TSqlRunner&) = delete;

  std::uint64_t ConnectionId() const { return FConnectionId; }
  // A run or a fetch is under way.
  bool Busy() const { return FBusy.load() || FFetching.load(); }
  // A run (not a fetch of more rows) is under way.
  bool Running() const { return FBusy.load(); }
  // A result is open and not exhausted.
  bool HasMoreRows() const { return FHasMore.load(); }
  // The connection broke; the owner makes a new runner for the next run.
  bool ConnectionLost() const { return FLost.load(); }

  // False (and nothing happens) while busy.
  bool Run(TSqlRunRequest request);
  // Asks for the next chunk of the open result (after the job under way, if any); false while a
  // fetch is already asked for or when nothing is left.
  bool FetchMore();
  // Ends what runs or streams on the connection: KILL QUERY through another connection of the
  // same server, then the result is closed on the worker. Without a usable killer the socket is
  // shut down instead (the runner's connection is then lost). Call from the owner's thread.
  void Cancel(TUniConnection* killer);

 private:
  void Post(std::function<void()> job);
  void Loop();
  void DoRun(const TSqlRunRequest& request);
  void DoFetch();
  void CloseStream();
  void SendChunk();
  void Fail(const std::string& message);

  std::unique_ptr<TUniConnection> FConnection;
  TSqlRunEvents FEvents;
  std::uint64_t FConnectionId = 0;
  int FSocket = -1;
  int FChunkRows = 1000;
  std::unique_ptr<TUniResultStream> FStream;  // worker thread only
  std::atomic<bool> FBusy{false};      // a run
  std::atomic<bool> FFetching{false};  // a fetch asked for and not yet done
  std::atomic<bool> FHasMore{false};
  std::atomic<bool> FLost{false};
  std::atomic<bool> FCancelling{false};  // the failure of a cancelled statement is not reported
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FJobs;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace corvina
