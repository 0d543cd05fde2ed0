#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "engine/DataWriter.h"

namespace corvina::test {

using TRows = std::vector<std::vector<std::string>>;

// What a run of rows through a writer gave: every row error and the source rows that failed.
struct TLoadResult {
  std::vector<std::string> Errors;
  TRows BadRows;
  int ErrorRows = 0;
  std::string FailedValues;  // the writers' failed value lists, as the old bad-record text had them
};

// Drives a writer the way the row loop does: BeforeWork, per row NewRecord / SetValue / Write,
// Flush for batch writers, AfterWork. Source rows of a batch are kept until their outcome is
// known, so failed ones can be named by FailedRowIndexes.
inline TLoadResult RunRows(TDataWriter& writer, const TRows& rows) {
  TLoadResult result;
  TRows pending;
  const auto batchFailed = [&](const std::string& message) {
    result.Errors.push_back(writer.ErrorListText().empty() ? message : writer.ErrorListText());
    result.ErrorRows += writer.ErrorCount();
    result.FailedValues += writer.FailedValuesText();
    for (const std::int32_t index : writer.FailedRowIndexes()) {
      if (index >= 0 && static_cast<std::size_t>(index) < pending.size()) result.BadRows.push_back(pending[index]);
    }
  };
  const auto keepUnsettled = [&] {
    const auto keep = static_cast<std::size_t>(std::max(0, writer.PendingRowCount()));
    if (pending.size() > keep) pending.erase(pending.begin(), pending.end() - static_cast<std::ptrdiff_t>(keep));
  };
  writer.BeforeWork();
  for (const auto& row : rows) {
    writer.NewRecord();
    bool valuesSet = true;
    for (std::size_t i = 0; i < row.size(); ++i) {
      try {
        writer.SetValue(static_cast<std::int32_t>(i), row[i]);
      } catch (const std::exception& e) {
        result.Errors.push_back(e.what());
        ++result.ErrorRows;
        result.BadRows.push_back(row);
        valuesSet = false;
        break;
      }
    }
    if (!valuesSet) continue;
    const bool batch = writer.WritesInBatches();
    if (batch) pending.push_back(row);
    try {
      writer.Write();
    } catch (const std::exception& e) {
      if (batch) {
        batchFailed(e.what());
      } else {
        result.Errors.push_back(e.what());
        ++result.ErrorRows;
        result.BadRows.push_back(row);
      }
    }
    keepUnsettled();
  }
  if (writer.WritesInBatches()) {
    try {
      writer.Flush();
    } catch (const std::exception& e) {
      batchFailed(e.what());
    }
    keepUnsettled();
  }
  writer.AfterWork();
  return result;
}

// Every row of a table ordered by its first column, fields joined by "|", NULL as "NULL".
inline std::vector<std::string> TableRows(TUniConnection& connection, const std::string& table) {
  TUniQuery query(&connection);
  query.SetSQL("select * from `" + table + "` order by 1");
  query.Open();
  std::vector<std::string> out;
  while (!query.Eof()) {
    std::string line;
    for (int i = 0; i < query.FieldCount(); ++i) {
      if (i > 0) line += "|";
      line += query.Fields(i).IsNull() ? std::string("NULL") : query.Fields(i).AsString();
    }
    out.push_back(line);
    query.Next();
  }
  return out;
}

}  // namespace corvina::test
