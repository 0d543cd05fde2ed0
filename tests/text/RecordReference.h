/*
 * Split turns one text into values. TAssembler::Next builds each record by adding lines to an
 * accumulated text and splitting it again after each line. The quote count and the expected column
 * count then decide whether the record is complete. The first complete record can become the
 * column names. While no record has been counted, Rule decides whether the first bracket pair,
 * when it holds an access-log time stamp, is replaced by quote characters. All state lives in
 * public fields that the tests set before the first Next.
 */
#pragma once

// A plain transcription of the splitting and record-assembly rules, re-splitting every record
// from its start as each line is added. Tests and the fuzz target compare the text reader's
// single-pass assembler with it.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "text/AccessLogTimeStamp.h"
#include "text/LineTextParser.h"

namespace corvina::reference {

// Bytes up to a space, tab (9) excepted, are skipped before and after each value.
inline bool Skippable(unsigned char c) { return c == 0 || (c >= 1 && c <= 8) || (c >= 10 && c <= 32); }
// A control byte other than tab, LF or CR stops an unquoted value. Skip then passes over it, so it
// separates values even where no delimiter follows.
inline bool EndsValue(unsigned char c) { return c < 32 && c != 9 && c != 10 && c != 13; }

// A quoted value ends at a single closing quote, and a doubled quote inside keeps one, so "a""b"
// gives a"b. A quote never closed takes the rest of the text. Because at() rejects an empty
// string, an empty quote never opens a value and an empty delimiter never splits one.
inline std::vector<std::string> Split(const std::string& text, const std::string& delimiter, const std::string& quote) {
  std::vector<std::string> values;
  const std::size_t n = text.size();
  auto at = [&](std::size_t i, const std::string& s) {
    return !s.empty() && i + s.size() <= n && text.compare(i, s.size(), s) == 0;
  };
  auto skip = [&](std::size_t& i) {
    while (i < n && Skippable(static_cast<unsigned char>(text[i]))) ++i;
  };
  std::size_t i = 0;
  skip(i);
  while (i < n) {
    std::string value;
    if (at(i, quote)) {
      std::size_t from = i + quote.size();
      for (;;) {
        const std::size_t k = text.find(quote, from);
        if (k == std::string::npos) {
          value += text.substr(from);
          i = n;
          break;
        }
        if (at(k + quote.size(), quote)) {
          value += text.substr(from, k + quote.size() - from);
          from = k + 2 * quote.size();
          continue;
        }
        value += text.substr(from, k - from);
        i = k + quote.size();
        break;
      }
    } else {
      std::size_t j = i;
      while (j < n && !at(j, delimiter) && !EndsValue(static_cast<unsigned char>(text[j]))) ++j;
      value = text.substr(i, j - i);
      i = j;
    }
    values.push_back(value);
    skip(i);
    // Traced: "1,x,   " gives 1, x and then an empty value, because only skippable bytes follow
    // the last delimiter.
    if (at(i, delimiter)) {
      i += delimiter.size();
      skip(i);
      if (i == n) values.emplace_back();  // nothing but skippable characters after the delimiter
    }
  }
  return values;
}

struct TAssembler {
  std::string Delimiter;
  std::string Quote;  // empty: no quoting
  bool MultiLine = false;
  bool HasHeader = false;
  std::int32_t ExpectedColumns = 0;
  std::string LineBreak = "\r\n";  // what ended each line in the text

  std::vector<std::string> Lines;
  std::size_t Next_ = 0;
  std::vector<std::string> Values;
  std::vector<std::string> ColumnNames;
  std::int32_t RecordCount = 0;
  bool Eof = false;
  std::string ReplaceChars;

  bool HasMore() const { return Next_ < Lines.size(); }

  static bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
  }

  // Looks at the first [ and the next ] after it. ReplaceChars is set only when the text between
  // them is an access-log time stamp, and Next then applies it to every later record.
  void Rule(const std::string& acc) {
    ReplaceChars.clear();
    const std::size_t open = acc.find('[');
    if (open == std::string::npos) return;
    const std::size_t close = acc.find(']', open + 1);
    if (close == std::string::npos || close == open + 1) return;
    if (IsAccessLogTimeStamp(acc.substr(open + 1, close - open - 1))) ReplaceChars = "[]";
  }

  void Pad() {
    while (static_cast<std::int32_t>(Values.size()) < ExpectedColumns) Values.emplace_back();
  }

  void Next() {
    bool complete = true;
    std::string acc;
    std::string prev;
    std::size_t quotes = 0;
    if (!HasMore()) {
      Eof = true;
      ++RecordCount;
      return;
    }
    Values.clear();
    bool padded = false;
    while (HasMore()) {
      const std::string line = Lines[Next_++];
      acc = complete ? line : prev + LineBreak + line;
      if (RecordCount == 0) Rule(acc);
      // Only the first [ and the first ] of the accumulated text are replaced, by the quote or by
      // a NUL byte when there is no quote. With quote ' the bracketed time stamp therefore splits
      // as one value.
      const std::string replacement = Quote.empty() ? std::string(1, '\0') : Quote;
      for (const char c : ReplaceChars) {
        const std::size_t pos = acc.find(c);
        if (pos != std::string::npos) acc.replace(pos, 1, replacement);
      }
      // Blankness is judged on the new line alone, and a blank line is skipped without being
      // joined, so prev keeps the text before it. If the blank line is the last one, an open
      // record comes back with the values of its last split; otherwise the input ends.
      if (Blank(line)) {
        if (!HasMore()) {
          if (!complete) return;  // the open record is delivered (Values hold its split)
          Eof = true;
          ++RecordCount;
          return;
        }
        continue;
      }
      Values = Split(acc, Delimiter, Quote);
      prev = acc;
      // Quotes are counted over the whole accumulated text; an odd count means a quoted value is
      // still open.
      if (!Quote.empty()) {
        quotes = 0;
        for (std::size_t p = acc.find(Quote); p != std::string::npos; p = acc.find(Quote, p + Quote.size())) ++quotes;
      }
      padded = false;
      if (!MultiLine) {
        complete = true;
        if (static_cast<std::int32_t>(Values.size()) < ExpectedColumns) Pad();
      } else if (quotes % 2 == 1) {
        complete = false;
      } else if (static_cast<std::int32_t>(Values.size()) < ExpectedColumns) {
        // A short record joins the next line while one remains; on the last line it is padded
        // instead.
        if (HasMore()) {
          complete = false;
        } else {
          Pad();
          padded = true;
        }
      } else {
        complete = true;
      }
      if (complete) {
        ++RecordCount;
        // The first complete record becomes the header: its values set ColumnNames and replace
        // ExpectedColumns, and the loop goes on to read the first data record in the same call.
        if (HasHeader && RecordCount == 1) {
          ColumnNames = Values;
          ExpectedColumns = static_cast<std::int32_t>(ColumnNames.size());
          Values.clear();
          complete = true;
          quotes = 0;
          if (!HasMore()) {
            Eof = true;
            return;
          }
          continue;
        }
        return;
      }
    }
    (void)padded;
  }
};

}  // namespace corvina::reference
