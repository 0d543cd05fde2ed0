/*
 * Turns report fields into a multipart form and posts it to report_exception.php under the
 * configured service folder, returning the body. AddReportAttachments sets or removes "screenshot"
 * and "log" before ReportFormFields converts the fields. A name containing "screenshot" becomes a
 * file part carrying its path. AnswerHtml prepares the returned body for the answer window.
 */
#include "ui/update/logic/ReportSender.h"

#include "base/Errors.h"
#include "base/Log.h"
#include "base/SqlPasswordMask.h"
#include "base/TextUtil.h"
#include "ui/update/logic/ServiceAddresses.h"

namespace corvina {

namespace {

bool ContainsText(const std::string& text, const std::string& part) {
  return LowerAscii(text).find(LowerAscii(part)) != std::string::npos;
}

}  // namespace

std::string ScreenshotMimeType(const std::string& path) {
  // The test is a substring anywhere in the path, not the extension, so a folder named "jpg" also
  // gives jpeg; jpg wins when several occur.
  if (ContainsText(path, "jpg")) return "mime/jpeg";
  if (ContainsText(path, "gif")) return "mime/gif";
  if (ContainsText(path, "png")) return "mime/png";
  return {};
}

std::vector<THttpFormField> ReportFormFields(const TReportFields& fields) {
  std::vector<THttpFormField> form;
  for (const TReportFields::TItem& item : fields.Items()) {
    if (ContainsText(item.first, "screenshot")) {
      form.push_back({item.first, "", item.second, ScreenshotMimeType(item.second)});
    } else {
      form.push_back({item.first, item.second, "", ""});
    }
  }
  return form;
}

void AddReportAttachments(TReportFields& fields, const std::string& screenshotFile, bool includeScreenshot,
                          bool includeLog) {
  fields.Set("screenshot", includeScreenshot ? screenshotFile : std::string());
  if (!includeLog) {
    fields.Set("log", "");
    return;
  }
  // What the dialog showed, so that no password leaves the machine.
  fields.Set("log", MaskSqlPasswords(TDebugHelper::GetLogText()));
  // The memory log is cleared only after being copied, so a later report holds only what was
  // logged since.
  TDebugHelper::ClearLog();
}

std::string ReportUrl(const std::string& reportService) {
  return TServiceAddresses::FileUrl(reportService, "report_exception.php");
}

std::string PostErrorReport(const std::string& reportService, const TReportFields& fields,
                            const THttpOptions& options) {
  // Testing first means no address such as "/report_exception.php" is built from an empty folder.
  if (reportService.empty()) throw Error(kNoReportService);
  return HttpPostForm(ReportUrl(reportService), ReportFormFields(fields), options).Body;
}

std::string AnswerHtml(const std::string& answer) {
  const std::string text = Trimmed(answer);
  return StartsWith(text, "<html>") ? text : "<html>" + text;
}

}  // namespace corvina
