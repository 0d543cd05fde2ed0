/*
 * Builds LocaleSettings values in three ways: from two fixed tables, from an installed locale read
 * through newlocale and nl_langinfo_l, and as one process-wide copy. FromSystem starts from the
 * English table and overwrites each field with the locale's answer. TToUtf8 converts that text
 * from the locale's code set to UTF-8, and SeparatorOf picks the date and time separators out of
 * the strftime formats. Current and SetCurrent share a function-local copy, filled from the system
 * on first use and guarded by one mutex.
 */
#include "platform/LocaleSettings.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <mutex>
#include <string_view>

namespace corvina {

namespace {

// Text from nl_langinfo_l is in the locale's own code set; the core speaks UTF-8.
class TToUtf8 {
 public:
  explicit TToUtf8(const char* codeSet) {
    // An empty, UTF-8 or ASCII code set needs no converter. If iconv_open fails it returns the
    // same value as kNone, so an unknown code set leaves the text unconverted.
    if (codeSet != nullptr && *codeSet != '\0' && std::strcmp(codeSet, "UTF-8") != 0 &&
        std::strcmp(codeSet, "ANSI_X3.4-1968") != 0)
      FConverter = iconv_open("UTF-8", codeSet);
  }
  ~TToUtf8() {
    if (FConverter != kNone) iconv_close(FConverter);
  }
  TToUtf8(const TToUtf8&) = delete;
  TToUtf8& operator=(const TToUtf8&) = delete;

  // The output buffer is four bytes per input byte plus four. The state is reset before each
  // conversion, and a conversion error returns the locale's bytes unchanged.
  std::string operator()(const char* text) const {
    if (text == nullptr) return {};
    if (FConverter == kNone) return text;
    std::string in(text);
    std::string out(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(FConverter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return text;
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t FConverter = kNone;
};

// The separator of a strftime format: the first character that is neither a conversion nor
// a letter or digit ("%d.%m.%Y" gives '.').
char SeparatorOf(const char* format, char fallback) {
  // "%H:%M:%S" gives ':' and "%Y-%m-%d" gives '-'. The character after each '%' is skipped, and a
  // '%' at the very end stops the scan.
  if (format == nullptr) return fallback;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p == '%') {
      if (p[1] == '\0') break;
      ++p;
      continue;
    }
    const auto c = static_cast<unsigned char>(*p);
    // Only ASCII punctuation counts, so bytes of multibyte characters, blanks, letters and digits
    // are passed over. The expression (c | 0x20) folds upper case onto lower case for the letter
    // test.
    if (c < 0x80 && c != ' ' && !((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))) return *p;
  }
  return fallback;
}

std::mutex& CurrentMutex() {
  static std::mutex mutex;
  return mutex;
}

LocaleSettings& CurrentStorage() {
  // The first call to Current or SetCurrent fills this from FromSystem with the default empty
  // name, under the mutex.
  static LocaleSettings settings = LocaleSettings::FromSystem();
  return settings;
}

}  // namespace

LocaleSettings LocaleSettings::English() {
  LocaleSettings s;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ",";
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  s.LanguageName = "English";
  return s;
}

LocaleSettings LocaleSettings::German() {
  LocaleSettings s;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = ".";
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.TimeAMString = "";
  s.TimePMString = "";
  s.ShortMonthNames = {"Jan", "Feb", "M\u00e4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  s.LongMonthNames = {"Januar", "Februar", "M\u00e4rz",    "April",   "Mai",      "Juni",
                      "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  s.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  s.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  s.LanguageName = "German";
  return s;
}

LocaleSettings LocaleSettings::FromSystem(const std::string& localeName) {
  // With an empty name, newlocale takes the categories from the environment. A locale that is not
  // installed gives null and the English table.
  const locale_t loc = newlocale(LC_ALL_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return English();
  // All strings are converted while loc is alive, before freelocale at the end.
  const TToUtf8 toUtf8(nl_langinfo_l(CODESET, loc));
  auto info = [&](nl_item item) { return toUtf8(nl_langinfo_l(item, loc)); };

  LocaleSettings s = English();
  // A radix longer than one byte keeps '.'.
  if (const std::string radix = info(RADIXCHAR); radix.size() == 1) s.DecimalSeparator = radix[0];
  s.ThousandSeparator = info(THOUSEP);
  // The formats are passed unconverted, since SeparatorOf only ever returns ASCII bytes.
  s.DateSeparator = SeparatorOf(nl_langinfo_l(D_FMT, loc), s.DateSeparator);
  s.TimeSeparator = SeparatorOf(nl_langinfo_l(T_FMT, loc), s.TimeSeparator);
  s.TimeAMString = info(AM_STR);
  s.TimePMString = info(PM_STR);
  constexpr nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                  ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  constexpr nl_item kMon[12] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6, MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  constexpr nl_item kAbDay[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  constexpr nl_item kDay[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = info(kAbMon[i]);
    s.LongMonthNames[i] = info(kMon[i]);
  }
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = info(kAbDay[i]);
    s.LongDayNames[i] = info(kDay[i]);
  }
#ifdef __GLIBC__
  // This item is glibc only; an empty or "ISO" answer keeps "English".
  if (std::string language = info(_NL_IDENTIFICATION_LANGUAGE); !language.empty() && language != "ISO")
    s.LanguageName = std::move(language);
#endif
  freelocale(loc);
  return s;
}

const LocaleSettings& LocaleSettings::Current() {
  const std::scoped_lock lock(CurrentMutex());
  return CurrentStorage();
}

void LocaleSettings::SetCurrent(const LocaleSettings& settings) {
  const std::scoped_lock lock(CurrentMutex());
  CurrentStorage() = settings;
}

}  // namespace corvina
