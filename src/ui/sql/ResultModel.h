#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/UniResultStream.h"
#include "ui/sql/logic/GridCopy.h"
#include "ui/sql/logic/GridEdit.h"

namespace corvina {

// The rows of a result as the grid sees them: the chunks as the server sent them (bytes in one
// block per chunk), decoded only for the cells drawn. More rows are asked for when the view
// reaches the end; edits are kept beside the chunks once the server took them.
class TResultModel final : public QAbstractTableModel, public TGridText {
  Q_OBJECT

 public:
  static constexpr int kShownBytes = 512;  // of a long value in a cell

  explicit TResultModel(QObject* parent = nullptr);

  void Reset(std::vector<TUniColumn> columns, TGridEditTarget target);
  void Clear();
  // One model notification per chunk.
  void AppendChunk(std::shared_ptr<const TRowChunk> chunk, bool eof);
  void SetFetching(bool fetching) { FFetching = fetching; }
  bool AtEnd() const { return !FMore; }

  const std::vector<TUniColumn>& Columns() const { return FColumns; }
  const TGridEditTarget& EditTarget() const { return FTarget; }
  // The value as the server gave it (edits applied); nothing for NULL.
  std::optional<std::string_view> Raw(std::int64_t row, int column) const;
  // Bytes of the kept rows (for the figures of the benchmark).
  std::size_t ByteSize() const;

  // Asks the runner for more rows (set by the window).
  std::function<void()> OnFetchMore;
  // Posts an edit; returns the database's message on failure (the grid then keeps the old value).
  std::function<std::optional<std::string>(std::int64_t row, int column, const std::optional<std::string>& value)>
      OnEdit;

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // TGridText
  int ColumnCount() const override { return static_cast<int>(FColumns.size()); }
  std::int64_t RowCount() const override { return FRows; }
  std::string Title(int column) const override { return FColumns[static_cast<std::size_t>(column)].Name; }
  std::string Value(std::int64_t row, int column) const override;

 private:
  QString DisplayText(std::int64_t row, int column) const;

  std::vector<TUniColumn> FColumns;
  TGridEditTarget FTarget;
  std::vector<std::shared_ptr<const TRowChunk>> FChunks;
  std::vector<std::int64_t> FStarts;  // first row of each chunk
  std::int64_t FRows = 0;
  bool FMore = false;
  bool FFetching = false;
  std::map<std::pair<std::int64_t, int>, std::optional<std::string>> FEdits;
};

// Bytes as hexadecimal digits, two per byte.
std::string HexText(std::string_view bytes);

}  // namespace corvina
