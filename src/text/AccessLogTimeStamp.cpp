#include "text/AccessLogTimeStamp.h"

#include "formats/DateFormatDetector.h"

namespace corvina {

bool IsAccessLogTimeStamp(std::string_view text) {
  // Only the first record of a file is looked at, from the main thread.
  static TDateFormatDetector detector;
  return detector.DetectFormat(text) == kAccessLogTimeStampFormat;
}

}  // namespace corvina
