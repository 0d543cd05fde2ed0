/*
 * Holds a query result as a list of shared row chunks plus the first row of each chunk, and
 * answers Qt's view roles by finding a row's chunk with a binary search over those starts. Reset
 * and Clear empty everything, and AppendChunk adds one chunk with one insert notification.
 * canFetchMore and fetchMore ask the window for the next chunk through OnFetchMore, and FFetching
 * blocks a second request until AppendChunk, SetFetching or a reset clears it. Accepted edits live
 * in a map keyed by row and column, which Raw checks before the chunks, so the chunk bytes are
 * never changed.
 */
#include "ui/sql/ResultModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>

namespace corvina {

namespace {

bool IsNumberType(unsigned type) {
  // The client library's numeric field types: DECIMAL..DOUBLE, LONGLONG, INT24, YEAR, NEWDECIMAL.
  return type <= 5 || type == 8 || type == 9 || type == 13 || type == 246;
}

}  // namespace

// Each byte gives its high nibble digit, then its low one, so the bytes 0x0A 0xFF become "0AFF".
// An empty view gives an empty string.
std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    text += kDigits[u >> 4];
    text += kDigits[u & 0x0F];
  }
  return text;
}

TResultModel::TResultModel(QObject* parent) : QAbstractTableModel(parent) {}

// FMore and FFetching start true, so the view cannot call fetchMore before the runner's first
// chunk arrives through AppendChunk.
void TResultModel::Reset(std::vector<TUniColumn> columns, TGridEditTarget target) {
  beginResetModel();
  FColumns = std::move(columns);
  FTarget = std::move(target);
  FChunks.clear();
  FStarts.clear();
  FEdits.clear();
  FRows = 0;
  FMore = true;
  FFetching = true;
  endResetModel();
}

// Both flags are turned off after the reset, so an empty model never asks for rows.
void TResultModel::Clear() {
  Reset({}, {});
  FMore = false;
  FFetching = false;
}

// Any chunk, even a null or empty one, ends the pending fetch and records whether the server has
// more; only a non-empty chunk is stored. With FRows 100 and a 50-row chunk, rows 100..149 are
// announced and 100 is pushed as the chunk's start.
void TResultModel::AppendChunk(std::shared_ptr<const TRowChunk> chunk, bool eof) {
  FFetching = false;
  FMore = !eof;
  const int rows = chunk ? chunk->RowCount() : 0;
  if (rows == 0) return;
  beginInsertRows(QModelIndex(), static_cast<int>(FRows), static_cast<int>(FRows + rows - 1));
  FStarts.push_back(FRows);
  FChunks.push_back(std::move(chunk));
  FRows += rows;
  endInsertRows();
}

// A stored edit wins, and an edit holding nullopt means the cell was set to NULL. Otherwise
// upper_bound finds the first start above the row, and the chunk before it holds the row. With
// starts {0, 50, 120} and row 60, upper_bound lands on 120 (index 2), so chunk 1 is used with
// local row 10. The row must be below FRows.
std::optional<std::string_view> TResultModel::Raw(std::int64_t row, int column) const {
  if (!FEdits.empty()) {
    if (const auto edit = FEdits.find({row, column}); edit != FEdits.end()) {
      if (!edit->second) return std::nullopt;
      return std::string_view(*edit->second);
    }
  }
  const auto at = std::upper_bound(FStarts.begin(), FStarts.end(), row) - FStarts.begin() - 1;
  const TRowChunk& chunk = *FChunks[static_cast<std::size_t>(at)];
  const int local = static_cast<int>(row - FStarts[static_cast<std::size_t>(at)]);
  if (chunk.IsNull(local, column)) return std::nullopt;
  return chunk.Value(local, column);
}

// Only chunk bytes are counted; values kept in FEdits are not.
std::size_t TResultModel::ByteSize() const {
  std::size_t bytes = 0;
  for (const auto& chunk : FChunks) bytes += chunk->ByteSize();
  return bytes;
}

// Gives the full value for copying: NULL becomes an empty string, and binary columns give their
// whole hex text, unlike DisplayText, which cuts both.
std::string TResultModel::Value(std::int64_t row, int column) const {
  const auto raw = Raw(row, column);
  if (!raw) return {};
  if (FColumns[static_cast<std::size_t>(column)].Binary) return HexText(*raw);
  return std::string(*raw);
}

int TResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(FRows); }

int TResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

// Cell text for drawing. Binary columns that are not blobs show hex of at most kShownBytes / 2
// bytes, so the cell holds at most 512 digits (256 bytes). Text is cut to its first 512 bytes
// before UTF-8 decoding.
QString TResultModel::DisplayText(std::int64_t row, int column) const {
  const auto raw = Raw(row, column);
  if (!raw) return QStringLiteral("(null)");
  const TUniColumn& info = FColumns[static_cast<std::size_t>(column)];
  if (info.Binary) {
    if (info.Blob) return QStringLiteral("(BLOB)");
    return QString::fromLatin1(HexText(raw->substr(0, kShownBytes / 2)));
  }
  const std::string_view shown = raw->substr(0, kShownBytes);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

// EditRole hands the editor the whole raw value, not the cut display text; NULL gives an invalid
// QVariant. The gray brush and the italic font both mark NULL cells.
QVariant TResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return DisplayText(index.row(), column);
    case Qt::EditRole: {
      const auto raw = Raw(index.row(), column);
      return raw ? QVariant(QString::fromUtf8(raw->data(), static_cast<qsizetype>(raw->size()))) : QVariant();
    }
    case Qt::ForegroundRole:
      // NULL is shown apart from an empty text.
      return Raw(index.row(), column) ? QVariant() : QVariant(QBrush(QColor(Qt::gray)));
    case Qt::FontRole: {
      if (Raw(index.row(), column)) return {};
      QFont font;
      font.setItalic(true);
      return font;
    }
    case Qt::TextAlignmentRole:
      if (IsNumberType(FColumns[static_cast<std::size_t>(column)].Type)) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      }
      return {};
    default:
      return {};
  }
}

// Row headers are 1-based record numbers, so section 0 shows 1.
QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= ColumnCount()) return {};
  return QString::fromStdString(FColumns[static_cast<std::size_t>(section)].Name);
}

// A cell is editable only when IsEditableColumn accepts its column for the target given to Reset.
Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && IsEditableColumn(FTarget, FColumns[static_cast<std::size_t>(index.column())])) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

// A null variant becomes SQL NULL. An unchanged non-NULL value is not posted. A message returned
// by OnEdit leaves the model unchanged. Only a posted edit goes into FEdits, where Raw finds it
// from then on.
bool TResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable) || !OnEdit) return false;
  std::optional<std::string> text;
  if (!value.isNull()) text = value.toString().toStdString();
  const auto old = Raw(index.row(), index.column());
  if (old && text && *old == *text) return false;
  if (const auto failure = OnEdit(index.row(), index.column(), text)) return false;
  FEdits[{index.row(), index.column()}] = std::move(text);
  emit dataChanged(index, index);
  return true;
}

// Only the top-level table fetches, and only while the server has more rows and no request is
// pending.
bool TResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && FMore && !FFetching; }

// FFetching is set before the callback, so a fetchMore made during the request is refused.
void TResultModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent) || !OnFetchMore) return;
  FFetching = true;
  OnFetchMore();
}

}  // namespace corvina
