#include "ui/sql/logic/SqlRunner.h"

#include "base/Errors.h"
#include "db/DBHelper.h"
#include "db/UniConnection.h"
#include "db/UniScript.h"
#include "ui/sql/logic/SqlRunRules.h"

namespace corvina {

TSqlRunner::TSqlRunner(std::unique_ptr<TUniConnection> connection, TSqlRunEvents events)
    : FConnection(std::move(connection)), FEvents(std::move(events)) {
  FConnectionId = FConnection->ConnectionId();
  FSocket = FConnection->SocketDescriptor();
  FThread = std::thread([this] { Loop(); });
}

TSqlRunner::~TSqlRunner() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FJobs.clear();
    FJobs.emplace_back([this] { CloseStream(); });
    FStop = true;
  }
  FWake.notify_one();
  FThread.join();
  FConnection->Disconnect();
}

void TSqlRunner::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FJobs.push_back(std::move(job));
  }
  FWake.notify_one();
}

void TSqlRunner::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(FLock);
      FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
      if (FJobs.empty()) return;
      job = std::move(FJobs.front());
      FJobs.pop_front();
    }
    job();
  }
}

bool TSqlRunner::Run(TSqlRunRequest request) {
  if (FBusy.exchange(true)) return false;
  FHasMore = false;
  Post([this, request = std::move(request)] {
    DoRun(request);
    FBusy = false;
    if (FEvents.Finished) FEvents.Finished();
  });
  return true;
}

bool TSqlRunner::FetchMore() {
  // Queued behind a run that is still sending its rows; one fetch at a time.
  if (!FHasMore.load() || FFetching.exchange(true)) return false;
  Post([this] {
    DoFetch();
    FFetching = false;
    if (FEvents.Finished) FEvents.Finished();
  });
  return true;
}

void TSqlRunner::Cancel(TUniConnection* killer) {
  // Set before the kill: the worker must see it when the killed statement returns.
  FCancelling = true;
  if (Busy() || FHasMore.load()) {
    bool killed = false;
    if (killer != nullptr && killer->Connected()) {
      try {
        killer->KillQuery(FConnectionId);
        killed = true;
      } catch (const Error&) {
        // The killer's own connection failed: the socket goes instead.
      }
    }
    if (!killed && !FLost.load()) TUniConnection::AbortSocket(FSocket);
  }
  FHasMore = false;
  Post([this] {
    CloseStream();
    FCancelling = false;
  });
}

void TSqlRunner::CloseStream() {
  if (!FStream) return;
  try {
    FStream->Close();
  } catch (const Error&) {
    // A killed result ends with an error; the connection is usable again afterwards.
  }
  FStream.reset();
}

void TSqlRunner::SendChunk() {
  std::shared_ptr<const TRowChunk> chunk = FStream->FetchChunk(FChunkRows);
  const bool eof = FStream->Eof();
  FHasMore = !eof;
  if (FEvents.Rows) FEvents.Rows(std::move(chunk), eof);
  if (eof) CloseStream();
}

void TSqlRunner::DoFetch() {
  if (!FStream) return;
  try {
    SendChunk();
  } catch (const Error& e) {
    Fail(e.what());
  }
}

void TSqlRunner::Fail(const std::string& message) {
  FHasMore = false;
  CloseStream();
  FLost = !FConnection->Connected();
  if (!FCancelling.load() && FEvents.Failed) FEvents.Failed(message);
}

void TSqlRunner::DoRun(const TSqlRunRequest& request) {
  CloseStream();
  FChunkRows = request.ChunkRows > 0 ? request.ChunkRows : 1000;
  try {
    // Reconnecting would log from this thread; the window makes a new runner instead.
    if (!FConnection->Connected()) throw Error("Not connected to the database");
    if (!request.Schema.empty() && request.Schema != FConnection->Database()) FConnection->SetDatabase(request.Schema);
    std::int64_t count = -1;
    if (request.IsQuery && request.Counting) {
      try {
        TUniResultStream counter;
        counter.Open(*FConnection, TDBHelper::CountWrapperSql(request.Text));
        const auto row = counter.FetchChunk(1);
        if (row->RowCount() == 1) count = std::stoll(std::string(row->Value(0, 0)));
        counter.Close();
      } catch (const std::exception&) {
        // A killed count ends the run; the query itself would run on.
        if (FCancelling.load()) return;
        // A select that runs alone may not nest (duplicate column names): run it uncounted.
        count = -1;
        if (FEvents.CountingOff) FEvents.CountingOff();
      }
    }
    if (request.IsQuery) {
      FStream = std::make_unique<TUniResultStream>();
      try {
        FStream->Open(*FConnection, request.Text);
      } catch (const TDBError& e) {
        // The one message that is worth a second attempt as it stands.
        if (!TSqlRunRules::IsRetryMessage(e.what()) || !FConnection->Connected()) throw;
        FStream->Open(*FConnection, request.Text);
      }
      if (!FStream->Active()) {
        const std::uint64_t rows = FStream->RowsAffected();
        FStream.reset();
        if (FEvents.QueryExecuted) FEvents.QueryExecuted(rows);
        return;
      }
    } else {
      TUniScript script(FConnection.get());
      script.KeepDataSet = true;
      script.SetSQL(request.Text);
      script.AfterExecute = [this](const TSqlStatement&, std::uint64_t rows) {
        if (FEvents.Affected) FEvents.Affected(rows);
      };
      script.OnError = [this](const TDBError& error, const TSqlStatement&) {
        if (FEvents.Failed) FEvents.Failed(error.what());
        return TScriptErrorAction::Abort;
      };
      script.Execute();
      FStream = script.TakeDataSet();
      if (!FStream) return;
    }
    if (FEvents.Opened) FEvents.Opened(FStream->Columns(), count);
    SendChunk();
  } catch (const Error& e) {
    Fail(e.what());
  }
}

}  // namespace corvina
