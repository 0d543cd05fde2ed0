#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/LineTextParser.h"

namespace corvina::test {

// The lines of a text in memory, split at CR LF, CR and LF as the block reader splits them. With
// a block size above 0 it also lends its buffer the way a file read block by block does: a window
// of blockSize bytes from the first line not read, copied afresh whenever it moves (so a view
// kept too long points into freed memory).
class TMemoryLines final : public TLineSource {
 public:
  TMemoryLines(std::string text, std::size_t blockSize) : FText(std::move(text)), FBlockSize(blockSize) {}

  bool HasMore() override { return FPos < FText.size(); }

  std::string_view ReadLine() override {
    const std::size_t brk = std::min(FText.find_first_of("\r\n", FPos), FText.size());
    FLine = std::make_unique<std::string>(FText.substr(FPos, brk - FPos));
    std::size_t next = brk;
    FBreak = {};
    if (brk < FText.size()) {
      const bool crlf = FText[brk] == '\r' && brk + 1 < FText.size() && FText[brk + 1] == '\n';
      FBreak = crlf ? "\r\n" : FText[brk] == '\r' ? "\r" : "\n";
      next += FBreak.size();
    }
    FPos = next;
    return *FLine;
  }

  std::string_view LineBreak() const override { return FBreak; }

  bool PeekBlock(TBlock& block) override {
    if (FBlockSize == 0 || FPos >= FText.size()) return false;
    if (!FWindow || FPos < FWindowStart || FPos >= FWindowStart + FWindow->size()) {
      FWindowStart = FPos;
      FWindow = std::make_unique<std::string>(FText.substr(FPos, FBlockSize));
      ++FId;
    }
    block.Text = *FWindow;
    block.Begin = FPos - FWindowStart;
    block.Id = FId;
    block.Final = FWindowStart + FWindow->size() == FText.size();
    return true;
  }

  void SkipLine(std::size_t length, std::size_t breakLength) override {
    const std::string_view rest = std::string_view(FText).substr(FPos + length, breakLength);
    FBreak = rest == "\r\n" ? "\r\n" : rest == "\r" ? "\r" : rest.empty() ? "" : "\n";
    FPos += length + breakLength;
  }

 private:
  std::string FText;
  std::size_t FBlockSize;
  std::size_t FPos = 0;
  std::unique_ptr<std::string> FLine;
  std::string_view FBreak;
  std::unique_ptr<std::string> FWindow;
  std::size_t FWindowStart = 0;
  std::uint64_t FId = 0;
};

// An assembler set up for a text and back at its first record.
inline void SetUpAssembler(TRecordAssembler& assembler, char16_t delimiter, char16_t quote, bool multiLine, bool header,
                           std::int32_t expected) {
  assembler.SetDelimiter(delimiter);
  assembler.SetQuoteChar(quote);
  assembler.SetMultiLine(multiLine);
  assembler.SetHasHeader(header);
  assembler.SetExpectedColumns(expected);
  assembler.Restart();
}

}  // namespace corvina::test
