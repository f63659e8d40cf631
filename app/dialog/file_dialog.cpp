/*
 * Draws the modal file dialog through an immediate-mode widget context and turns event nodes into
 * changes of the listing and of the chosen path. onEvent routes each event: keys go first to
 * takeKey or scrollByKey and reach the widgets only when unused, and a mouse press gets a widget
 * pass at once. During a pass, drawWidgets keeps the last button clicked in a Choice, and apply
 * acts on it only after the pass has finished. The column grid and the filtered file list are
 * cached. listingChanged marks both for rebuilding, and the grid is also rebuilt when the number
 * of rows that fit changes.
 */
#include "app/dialog/file_dialog.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <utility>

#include "app/app_settings.h"
#include "app/dialog/modal_input.h"
#include "app/events/event_codes.h"
#include "app/ui/window_pixels.h"

namespace quorel {

namespace {
constexpr int kBorderFlags = kLayoutNone;
constexpr int kHeaderFlags = 0x554;      // horizontal from the top left: title, narrowing toggle
constexpr int kColumnFlags = 0x552;      // vertical from the top left
constexpr int kPathRowFlags = 0x994;     // horizontal from the bottom left
constexpr int kButtonsRowFlags = 0xaa4;  // horizontal from the bottom right
// Room below the columns for the scroll bar, the path line and the buttons, pixels.
constexpr float kColumnMargin = 80.0f;
// Longer names are shown cut; the button still enters the full name.
constexpr std::size_t kShownNameLength = 24;
constexpr std::string_view kCutMark = "...";
// Room at the right of the path line for "OK" and "Cancel", pixels.
constexpr float kButtonsRoom = 160.0f;
constexpr float kMinPathWidth = 100.0f;
constexpr float kFramePadding = UiContext::kFramePadding;
constexpr float kScrollBarHeight = 14.0f;
constexpr float kGrey = 0.3f;

// Reads one integer field of an event node; each event kind below reads only the fields it
// carries.
int32_t intField(const pnt& node, std::string_view key) { return node.child(key).rInt(); }

// The name as a button shows it: cut to 24 characters, the cut marked,
// never inside a UTF-8 character.
std::string shownName(const std::string& name) {
  // The limit counts bytes, not characters, so any name of 24 bytes or fewer shows whole.
  if (name.size() <= kShownNameLength) return name;
  // Keeps 21 bytes to make room for the 3-byte mark. If the first byte dropped is a UTF-8
  // continuation byte (10xxxxxx), the cut moves back to the start of that character: with a 2-byte
  // character at bytes 20–21, keep becomes 20, and the result is 20 + 3 bytes.
  std::size_t keep = kShownNameLength - kCutMark.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + std::string(kCutMark);
}
}  // namespace

// Delegates with a default-constructed DialogPurpose.
FileDialog::FileDialog(std::ostream& out, std::function<void()> redisplay, int32_t mode)
    : FileDialog(out, std::move(redisplay), DialogPurpose{}, mode) {}

FileDialog::FileDialog(std::ostream& out, std::function<void()> redisplay, DialogPurpose purpose, int32_t mode)
    : mode(mode), purpose(std::move(purpose)), redisplay_(std::move(redisplay)) {
  // Lists the working directory; list.cwd and list.dirs below are read only after this has filled
  // them.
  list.list(".");
  out << "\nCurrent=" << list.cwd;
  for (const std::string& dir : list.dirs) out << "\n" << dir;
  out << std::flush;
  path = list.cwd;
}

const std::vector<std::string>& FileDialog::shownFiles() {
  if (!shownFilesStale_) return shownFiles_;
  shownFilesStale_ = false;
  shownFiles_.clear();
  // Narrowing needs both the toggle and a type test; without isOfType every file shows even while
  // narrowed is true.
  const bool narrow = narrowed && purpose.isOfType;
  for (const std::string& name : list.files)
    if (!narrow || purpose.isOfType(name)) shownFiles_.push_back(name);
  return shownFiles_;
}

// Drops the grid so that listingGrid measures it again. Resets the scroll because the old offset
// may lie past the end of the new content.
void FileDialog::listingChanged() {
  shownFilesStale_ = true;
  grid_.reset();
  scroll_ = 0.0f;
}

void FileDialog::reshape(int w, int h) {
  // Negative sizes are clamped to 0, and display draws nothing while either side is 0.
  width = std::max(w, 0);
  height = std::max(h, 0);
  glViewport(0, 0, width, height);
  ui.reshape(width, height);
  redisplay_();
}

void FileDialog::onEvent(const pnt& node) {
  switch (intField(node, "eventType")) {
    case EVENT_DISPLAY:
      display();
      break;
    case EVENT_KEYBOARD: {
      // Only the low byte of the key is kept, so takeKey and the widgets see 0–255.
      const auto key = static_cast<unsigned char>(intField(node, "key") & 0xFF);
      // ui.keyboard gets the key only when takeKey did not use it up; a frame is asked for either
      // way.
      if (!takeKey(key, intField(node, "mod")))
        ui.keyboard(key, intField(node, "x"), intField(node, "y"), uiModifiersOfGlut(intField(node, "mod")));
      redisplay_();
      break;
    }
    case EVENT_SKEYBOARD:
      // Keys that move a caret stay with the path line while it is edited.
      if (ui.editingText() || !scrollByKey(intField(node, "key")))
        ui.specialKey(intField(node, "key"), intField(node, "x"), intField(node, "y"),
                      uiModifiersOfGlut(intField(node, "mod")));
      redisplay_();
      break;
    case EVENT_RESHAPE:
      reshape(intField(node, "w"), intField(node, "h"));
      break;
    case EVENT_MOUSE_BUTTON:
      // A press gets a pass at once so the widgets see it before the release; a release only asks
      // for a frame.
      if (giveMouseButton(ui, node)) drawWidgets();
      redisplay_();
      break;
    case EVENT_MOUSE_MOTION:
      ui.mouseMotion(intField(node, "x"), intField(node, "y"));
      // Motion runs a pass at once, without asking for a new frame.
      drawWidgets();
      break;
    default:
      break;
  }
}

void FileDialog::renderFrame() {
  beginWindowPixels(width, height);
  // Enables all channels so that the clear reaches each of them, whatever mask earlier drawing
  // left.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(kGrey, kGrey, kGrey, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawWidgets();
}

void FileDialog::display() {
  // With a zero size there is no drawing, no swap and no further frame request, until reshape
  // gives a real size.
  if (width == 0 || height == 0) return;
  renderFrame();
  glutSwapBuffers();
  // The first pass measures the columns, the next places them.
  if (!ui.layoutSettled()) redisplay_();
}

ColumnGrid FileDialog::gridOf(int rows, std::initializer_list<const std::vector<std::string>*> sections) const {
  ColumnGrid grid(rows, UiLayout::kSpacing, kFramePadding);
  std::vector<float> widths;
  for (const std::vector<std::string>* names : sections) {
    widths.clear();
    // Each name is measured as its button shows it, cut to 24 bytes, so the column widths fit the
    // labels.
    for (const std::string& name : *names) widths.push_back(ui.buttonSize(shownName(name)).x);
    grid.addSection(widths);
  }
  return grid;
}

const ColumnGrid& FileDialog::listingGrid(float height) {
  const float row = ui.buttonSize("").y;
  // Rows that fit: n rows take n·row + (n−1)·spacing plus the two paddings. With a height of 400,
  // padding 8, spacing 4 and rows 20 high, (400 − 16 + 4) / 24 = 16.
  const int rows = static_cast<int>((height - 2.0f * kFramePadding + UiLayout::kSpacing) / (row + UiLayout::kSpacing));
  // A cached grid is kept while its row count equals the rows that fit, taken as at least 1; a
  // resize that fits as many rows reuses it.
  if (!grid_ || grid_->rows() != std::max(rows, 1)) {
    // Static, so in dirs-only mode the file section has an empty list that outlives gridOf.
    static const std::vector<std::string> none;
    grid_ = gridOf(rows, {&list.dirs, mode == kDialogFilesAndDirs ? &shownFiles() : &none});
  }
  return *grid_;
}

void FileDialog::drawColumn(const std::string& scope, const std::vector<std::string>& names, Choice::Kind kind,
                            const ColumnGrid::Column& column, std::size_t number, const Imath::V2f& origin,
                            Choice& clicked) {
  // Directories, files and roots each draw under their own scope name. Each button takes the full
  // name as its key and the cut name as its label.
  const UiScope names_scope(ui, scope);
  const float row = ui.buttonSize("").y;
  // n rows with n−1 gaps between them: 3 rows 20 high with spacing 4 give 68.
  const float height = static_cast<float>(column.count) * (row + UiLayout::kSpacing) - UiLayout::kSpacing;
  const Imath::Box2f box(origin, origin + Imath::V2f(column.width, height + 2.0f * kFramePadding));
  // The frame is named by its number, the column's index within its own section.
  ui.beginFrame("column" + std::to_string(number), kColumnFlags, &box);
  for (std::size_t i = column.first; i < column.first + column.count; ++i) {
    const std::string shown = shownName(names[i]);
    // A later click in the same pass overwrites an earlier one.
    if (ui.button(names[i], shown)) clicked = {kind, names[i]};
    if (shown.size() != names[i].size()) ui.tooltip(names[i]);
  }
  ui.endFrame();
}

Imath::Box2f FileDialog::drawHeader() {
  ui.beginGroup("header", kHeaderFlags);
  ui.label(purpose.title, 1, "title");
  if (!purpose.formats.empty()) ui.label(purpose.formats, 1, "formats");
  // The toggle shows only when files are listed, a type test exists and it has a caption.
  if (mode == kDialogFilesAndDirs && purpose.isOfType && !purpose.typesCaption.empty()) {
    bool on = narrowed;
    // The listing is drawn after the header: it shows the new choice at once.
    if (ui.checkButton("narrow", purpose.typesCaption, on)) {
      narrowed = on;
      // Narrowing changes which files show, so the cached list and the grid are rebuilt.
      listingChanged();
      redisplay_();
    }
  }
  return ui.endGroup();
}

float FileDialog::drawRoots(const Imath::Box2f& frame, Choice& clicked) {
  // As many rows as roots, so all the roots fall into a single column.
  const ColumnGrid grid = gridOf(static_cast<int>(list.roots.size()), {&list.roots});
  // With no roots, the listing may extend to the frame's right edge.
  if (grid.columns().empty()) return frame.max.x;
  // The roots' column is aligned to the right, inside the padding.
  const float left = frame.max.x - kFramePadding - grid.contentWidth();
  drawColumn("root", list.roots, Choice::Kind::Root, grid.columns().front(), 0,
             Imath::V2f(left, frame.min.y + kFramePadding), clicked);
  return left;
}

void FileDialog::drawListing(const Imath::Box2f& window, Choice& clicked) {
  // An empty window draws nothing and leaves listingWidth_ as the last pass set it.
  if (window.isEmpty()) return;
  const ColumnGrid& grid = listingGrid(window.size().y);
  // Kept for scrollByKey, which runs between passes.
  listingWidth_ = window.size().x;
  // Clamped on every pass, since the window width or the grid may have changed since the offset
  // was set.
  scroll_ = grid.clampOffset(scroll_, listingWidth_);
  {
    const UiClip clip(ui, window);
    const auto [begin, end] = grid.visibleColumns(scroll_, listingWidth_);
    for (std::size_t i = begin; i < end; ++i) {
      const ColumnGrid::Column& column = grid.columns()[i];
      const bool dirs = column.section == 0;
      // Columns fill top to bottom, so within a section the k-th column starts at item k·rows.
      // With 10 rows, a column starting at item 20 is number 2.
      const std::size_t number = column.first / static_cast<std::size_t>(grid.rows());
      drawColumn(dirs ? "dir" : "file", dirs ? list.dirs : shownFiles(), dirs ? Choice::Kind::Dir : Choice::Kind::File,
                 column, number, Imath::V2f(window.min.x + column.x - scroll_, window.min.y), clicked);
    }
  }
  // The scroll bar shows only when the columns are wider than the window.
  if (grid.contentWidth() <= listingWidth_) return;
  // The scroll bar sits just below the window, in the room kColumnMargin leaves.
  const Imath::V2f barMin(window.min.x, window.max.y + UiLayout::kSpacing);
  const Imath::Box2f bar(barMin, barMin + Imath::V2f(listingWidth_, kScrollBarHeight));
  if (ui.scrollBar("scroll", bar, scroll_, listingWidth_, grid.contentWidth())) redisplay_();
}

bool FileDialog::scrollByKey(int glutKey) {
  // Before the first listing pass there is no grid, so the keys go to the widgets instead.
  if (!grid_) return false;
  // One page is the width the columns showed through in the last pass.
  const float visible = listingWidth_;
  switch (glutKey) {
    case GLUT_KEY_HOME:
      scroll_ = 0.0f;
      return true;
    case GLUT_KEY_END:
      scroll_ = grid_->maxOffset(visible);
      return true;
    case GLUT_KEY_PAGE_UP:
      scroll_ = grid_->clampOffset(scroll_ - visible, visible);
      return true;
    case GLUT_KEY_PAGE_DOWN:
      scroll_ = grid_->clampOffset(scroll_ + visible, visible);
      return true;
    case GLUT_KEY_LEFT:
    case GLUT_KEY_UP:
      // Up and Down scroll the same way as Left and Right.
      scroll_ = grid_->stepColumns(scroll_, -1, visible);
      return true;
    case GLUT_KEY_RIGHT:
    case GLUT_KEY_DOWN:
      scroll_ = grid_->stepColumns(scroll_, 1, visible);
      return true;
    default:
      return false;
  }
}

void FileDialog::drawWidgets() {
  UiPass pass(ui);
  if (!pass.open()) return;
  // The border is at most half the smaller side, so the frame's corners never cross: with width
  // 100, height 30 and border 20, it becomes 15.
  const float border = std::min(static_cast<float>(getBorderWidth()), std::min(width, height) / 2.0f);
  const Imath::Box2f frame(Imath::V2f(border), Imath::V2f(static_cast<float>(width), static_cast<float>(height)) -
                                                   Imath::V2f(border));
  Choice clicked;
  {
    const UiScope dialog(ui, "dialog");
    ui.beginFrame("border", kBorderFlags, &frame);
    const Imath::Box2f header = drawHeader();
    // The roots are placed before the listing because the listing's right edge is the roots' left
    // edge.
    const float rootsLeft = drawRoots(frame, clicked);
    // The columns end left of the roots and above the path line.
    const float top = (header.isEmpty() ? frame.min.y : header.max.y) + UiLayout::kSpacing;
    // Equals height − border − kColumnMargin: with height 600 and border 10, the columns end at
    // 510.
    const float bottom = frame.min.y + static_cast<float>(height) - 2.0f * border - kColumnMargin;
    drawListing(Imath::Box2f(Imath::V2f(frame.min.x + kFramePadding, top),
                             Imath::V2f(rootsLeft - UiLayout::kSpacing, bottom)),
                clicked);
    ui.beginGroup("pathRow", kPathRowFlags);
    // The path line is never narrower than 100 pixels, even in a small window.
    const float pathWidth = std::max(frame.size().x - kButtonsRoom, kMinPathWidth);
    if (ui.lineEdit("path", path, pathWidth)) redisplay_();
    // Byte length of path after the line edit has updated it in this pass.
    textLength = static_cast<int32_t>(path.size());
    ui.endGroup();
    ui.beginGroup("buttonsRow", kButtonsRowFlags);
    ui.beginFrame("buttons", kLayoutDefault);
    // OK sets both flags; Cancel sets only done, and accepted keeps its value.
    if (ui.button("OK", "OK")) done = accepted = true;
    if (ui.button("Cancel", "Cancel")) done = true;
    ui.endFrame();
    ui.endGroup();
    ui.endFrame();
  }
  pass.finish();
  // Runs after pass.finish, so the lists change only between passes.
  apply(clicked);
}

void FileDialog::apply(const Choice& choice) {
  switch (choice.kind) {
    case Choice::Kind::None:
      return;
    case Choice::Kind::Dir:
    case Choice::Kind::Root:
      // If enter raises, the lines after it do not run, so the cache, the scroll and path keep
      // their values.
      list.enter(choice.name);
      listingChanged();
      path = list.cwd;
      break;
    case Choice::Kind::File:
      // The file's name is joined to the current directory, giving an absolute path whenever cwd
      // is absolute.
      path = (std::filesystem::path(list.cwd) / choice.name).string();
      break;
  }
  redisplay_();
}

}  // namespace quorel
