#pragma once

#include <string>
#include <vector>

#include "model/HttpRequest.h"
#include "ui/update/logic/ReportLabel.h"

namespace corvina {

// Said instead of sending when "config.ini" names no service.
inline constexpr const char* kNoReportService =
    "No report service is configured: set \"ReportService\" in the section \"Services\" of config.ini.";

// "mime/jpeg", "mime/gif" or "mime/png" by "jpg", "gif", "png" in the path, in that order,
// ignoring case; empty for anything else.
std::string ScreenshotMimeType(const std::string& path);

// The multipart form of a report, in the fields' order: a field whose name holds "screenshot"
// (any case) is the file at its path, every other one a UTF-8 text part.
std::vector<THttpFormField> ReportFormFields(const TReportFields& fields);

// Adds "screenshot" (the file, when included and present) and "log" (the debug memory log as the
// dialog shows it, when included; the memory log is then cleared) and removes what is left out.
void AddReportAttachments(TReportFields& fields, const std::string& screenshotFile, bool includeScreenshot,
                          bool includeLog);

// report_exception.php under the service's folder.
std::string ReportUrl(const std::string& reportService);

// Posts the report and returns the answer read as UTF-8 text; raises Error when it fails or when
// no service is configured.
std::string PostErrorReport(const std::string& reportService, const TReportFields& fields,
                            const THttpOptions& options = {});

// The answer as the answer window loads it: trimmed, "<html>" in front unless it starts so.
std::string AnswerHtml(const std::string& answer);

}  // namespace corvina
