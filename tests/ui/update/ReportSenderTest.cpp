/*
 * Checks how a report becomes an HTTP form: the screenshot's content type, the order of fields,
 * the screenshot and log attachments, the report address and the wrapping of the server's answer.
 * Describe turns each form field into one string, name and value for plain fields, name, file name
 * and content type for files, so whole forms compare as lists. Tests that log share the global
 * debug log and clear it first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Log.h"
#include "ui/update/logic/ReportSender.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(ReportSender, ScreenshotTypeByPathInOrder) {
  // The type comes from jpg, gif or png found anywhere in the path, case ignored, with jpg and gif
  // looked for before png: /png/a.jpg is jpeg and /gifs/a.png is gif.
  const struct {
    const char* Path;
    const char* Type;
  } cases[] = {
      {"/home/u/screenshot.jpg", "mime/jpeg"}, {"/x/SHOT.JPG", "mime/jpeg"}, {"/x/a.gif", "mime/gif"},
      {"/x/a.PNG", "mime/png"},                {"/png/a.jpg", "mime/jpeg"},  {"/gifs/a.png", "mime/gif"},
      {"/x/a.bmp", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Path);
    EXPECT_EQ(ScreenshotMimeType(row.Path), row.Type);
  }
}

std::vector<std::string> Describe(const std::vector<THttpFormField>& form) {
  std::vector<std::string> out;
  for (const THttpFormField& field : form) {
    out.push_back(field.FileName.empty() ? field.Name + "=" + field.Value
                                         : field.Name + " file " + field.FileName + " " + field.ContentType);
  }
  return out;
}

TEST(ReportSender, FieldsKeepTheirOrderAndTheScreenshotIsAFile) {
  TDebugHelper::ClearLog();
  TLog::GetGlobal().Debug("SET PASSWORD = PASSWORD('secret')");
  // Taken before sending, to show the log had text that sending then cleared.
  const std::string logged = TDebugHelper::GetLogText();
  TReportFields fields = ErrorReportFields("boom", "Debian 12", "System Language: English");
  fields.Set("os_version", "");  // an empty value removes its field
  // Both attachments wanted: the screenshot becomes a file field and the log a text field.
  AddReportAttachments(fields, "/d/screenshot.jpg", true, true);
  const std::vector<std::string> described = Describe(ReportFormFields(fields));
  // The five report fields minus os_version, plus screenshot and log, give six.
  ASSERT_EQ(described.size(), 6u);
  EXPECT_EQ(described[0], "app_name=Corvina");
  EXPECT_EQ(described[1].substr(0, 12), "app_version=");
  EXPECT_EQ(described[2], "info=Exception: boom\r\n\r\nSystem Info: System Language: English");
  EXPECT_EQ(described[3], "msg=boom");
  EXPECT_EQ(described[4], "screenshot file /d/screenshot.jpg mime/jpeg");
  EXPECT_EQ(described[5].find("secret"), std::string::npos) << "the log is sent as the dialog shows it";
  EXPECT_NE(described[5].find("PASSWORD"), std::string::npos);
  EXPECT_EQ(TDebugHelper::GetLogText(), "") << "a sent log is cleared";
  EXPECT_FALSE(logged.empty());
}

TEST(ReportSender, LeftOutPartsAreRemovedAndTheLogKept) {
  TDebugHelper::ClearLog();
  TLog::GetGlobal().Debug("kept");
  TReportFields fields;
  fields.Set("msg", "m");
  fields.Set("screenshot", "/old.jpg");
  fields.Set("log", "old");
  // Both left out: the old screenshot and log fields are removed, and the log stays because it was
  // not sent.
  AddReportAttachments(fields, "/d/screenshot.jpg", false, false);
  EXPECT_THAT(Describe(ReportFormFields(fields)), ElementsAre("msg=m"));
  EXPECT_NE(TDebugHelper::GetLogText().find("kept"), std::string::npos);
  TDebugHelper::ClearLog();
}

TEST(ReportSender, NoServiceIsSaidAndNothingMadeUp) {
  // Without a service the post throws kNoReportService; ReportUrl adds the script name with one
  // slash whether or not the base ends in one.
  EXPECT_THAT([] { PostErrorReport("", TReportFields()); }, ThrowsMessage<Error>(StrEq(kNoReportService)));
  EXPECT_EQ(ReportUrl("https://r.example.com/svc"), "https://r.example.com/svc/report_exception.php");
  EXPECT_EQ(ReportUrl("https://r.example.com/"), "https://r.example.com/report_exception.php");
}

TEST(ReportSender, AnswerGetsHtmlInFrontWhenItLacksIt) {
  // Surrounding whitespace is trimmed, and only a lower-case html tag at the start counts, so the
  // upper-case one still gets the prefix.
  const struct {
    const char* Answer;
    const char* Html;
  } cases[] = {
      {"Thanks", "<html>Thanks"},
      {"  <html><body>ok</body></html>\r\n", "<html><body>ok</body></html>"},
      {"<p>x</p>", "<html><p>x</p>"},
      {"<HTML>x", "<html><HTML>x"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Answer);
    EXPECT_EQ(AnswerHtml(row.Answer), row.Html);
  }
}

}  // namespace
}  // namespace corvina
