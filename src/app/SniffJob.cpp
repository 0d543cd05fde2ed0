/*
 * Proposes a file's layout after checking that it exists; the command-line job prints the proposal
 * as text or JSON and reports failure by returning false.
 */
#include "app/SniffJob.h"

#include "base/CmdLineParams.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "text/SourceStream.h"

namespace corvina {

TFileProposal TSniffJob::Sniff(const std::string& fileName) {
  if (!SourceExists(fileName)) throw Error("sniff file: " + fileName + " not exists.");
  return ProposeFileLayout(fileName);
}

bool RunSniffJob(const TCmdLineParams& params, std::FILE* out) {
  TLogger& logger = TLog::GetLogger("cmdline");
  const std::string format = params.Value("format");
  // An empty format means plain text.
  if (!format.empty() && format != "json" && format != "text") {
    logger.Error("unknown format: " + format + " (text, json or sql)");
    return false;
  }
  // Any std::exception from sniffing or formatting becomes a log entry and a false result.
  try {
    const TFileProposal report = TSniffJob::Sniff(params.Value("sniff"));
    const std::string text = format == "json" ? TSniffJob::Json(report) : TSniffJob::PlainText(report);
    std::fputs(text.c_str(), out);
    std::fflush(out);
    return true;
  } catch (const std::exception& e) {
    logger.Error(e.what());
    return false;
  }
}

}  // namespace corvina
