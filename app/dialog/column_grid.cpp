#include "app/dialog/column_grid.h"

#include <algorithm>

namespace quorel {

ColumnGrid::ColumnGrid(int rows, float spacing, float padding)
    : rows_(std::max(rows, 1)), spacing_(spacing), padding_(padding) {}

void ColumnGrid::addSection(std::span<const float> itemWidths) {
  const std::size_t section = sections_++;
  const std::size_t rows = static_cast<std::size_t>(rows_);
  for (std::size_t first = 0; first < itemWidths.size(); first += rows) {
    Column column;
    column.section = section;
    column.first = first;
    column.count = std::min(rows, itemWidths.size() - first);
    const auto items = itemWidths.subspan(first, column.count);
    column.width = *std::max_element(items.begin(), items.end()) + 2.0f * padding_;
    column.x = columns_.empty() ? 0.0f : columns_.back().x + columns_.back().width + spacing_;
    columns_.push_back(column);
  }
}

float ColumnGrid::contentWidth() const { return columns_.empty() ? 0.0f : columns_.back().x + columns_.back().width; }

float ColumnGrid::maxOffset(float visible) const { return std::max(contentWidth() - visible, 0.0f); }

float ColumnGrid::clampOffset(float offset, float visible) const {
  return std::clamp(offset, 0.0f, maxOffset(visible));
}

std::pair<std::size_t, std::size_t> ColumnGrid::visibleColumns(float offset, float visible) const {
  // Columns are sorted by x: the first that ends after the window's left
  // edge, up to the first that starts at or after its right edge.
  const auto begin = std::partition_point(columns_.begin(), columns_.end(),
                                          [&](const Column& c) { return c.x + c.width <= offset; });
  const auto end =
      std::partition_point(begin, columns_.end(), [&](const Column& c) { return c.x < offset + visible; });
  return {static_cast<std::size_t>(begin - columns_.begin()), static_cast<std::size_t>(end - columns_.begin())};
}

float ColumnGrid::stepColumns(float offset, int steps, float visible) const {
  if (columns_.empty()) return 0.0f;
  // The column whose left edge is at or just before the offset.
  const auto after = std::partition_point(columns_.begin(), columns_.end(),
                                          [&](const Column& c) { return c.x <= offset; });
  const long at = std::max<long>(after - columns_.begin() - 1, 0);
  // A step back from inside a column first reaches that column's own edge.
  const bool inside = steps < 0 && columns_[static_cast<std::size_t>(at)].x < offset;
  const long target = std::clamp<long>(at + steps + (inside ? 1 : 0), 0, static_cast<long>(columns_.size()) - 1);
  return clampOffset(columns_[static_cast<std::size_t>(target)].x, visible);
}

}  // namespace quorel
