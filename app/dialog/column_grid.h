#pragma once
// The file dialog's listing laid out in columns of equal row count, left to
// right, and scrolled sideways: which columns show through a window of a
// given width, and the offsets a scroll can take. Sizes and offsets are
// pixels; x is measured from the left edge of the first column.

#include <cstddef>
#include <span>
#include <vector>

namespace quorel {

class ColumnGrid {
 public:
  struct Column {
    std::size_t section = 0;  // which addSection call its items came from
    std::size_t first = 0;    // index of its first item within the section
    std::size_t count = 0;    // items in it, at most rows()
    float x = 0.0f;           // left edge
    float width = 0.0f;       // the widest item plus the padding on both sides
  };

  // `rows` items per column (at least 1); columns are `spacing` apart and
  // pad their items by `padding` on each side.
  ColumnGrid(int rows, float spacing, float padding);

  // Appends a section whose items have these widths; it starts a new
  // column. An empty section adds no column.
  void addSection(std::span<const float> itemWidths);

  int rows() const { return rows_; }
  const std::vector<Column>& columns() const { return columns_; }
  // From the left edge of the first column to the right edge of the last.
  float contentWidth() const;
  // The largest offset that still fills a window `visible` wide (0 when
  // everything fits).
  float maxOffset(float visible) const;
  // `offset` limited to 0 .. maxOffset(visible).
  float clampOffset(float offset, float visible) const;
  // Indices [begin, end) of the columns that overlap [offset, offset + visible).
  std::pair<std::size_t, std::size_t> visibleColumns(float offset, float visible) const;
  // The offset `steps` columns on from the column at the left edge at
  // `offset` (negative steps go back), clamped as clampOffset does.
  float stepColumns(float offset, int steps, float visible) const;

 private:
  int rows_;
  float spacing_;
  float padding_;
  std::size_t sections_ = 0;
  std::vector<Column> columns_;
};

}  // namespace quorel
