#include "app/ui/ui_context.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cassert>
#include <chrono>

namespace quorel {

namespace {
// Index of a GLUT special key in ImGui's key array: after the 256
// character codes.
constexpr int kSpecialKeyBase = 256;
// ImGui needs a positive frame time; passes run on demand, not at a rate.
constexpr float kMinFrameSeconds = 1.0f / 1000.0f;

constexpr ImGuiWindowFlags kCanvasFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoScrollWithMouse;

double secondsNow() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void mapKeys(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = '\t';
  io.KeyMap[ImGuiKey_LeftArrow] = kSpecialKeyBase + GLUT_KEY_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = kSpecialKeyBase + GLUT_KEY_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = kSpecialKeyBase + GLUT_KEY_UP;
  io.KeyMap[ImGuiKey_DownArrow] = kSpecialKeyBase + GLUT_KEY_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = kSpecialKeyBase + GLUT_KEY_PAGE_UP;
  io.KeyMap[ImGuiKey_PageDown] = kSpecialKeyBase + GLUT_KEY_PAGE_DOWN;
  io.KeyMap[ImGuiKey_Home] = kSpecialKeyBase + GLUT_KEY_HOME;
  io.KeyMap[ImGuiKey_End] = kSpecialKeyBase + GLUT_KEY_END;
  io.KeyMap[ImGuiKey_Insert] = kSpecialKeyBase + GLUT_KEY_INSERT;
  io.KeyMap[ImGuiKey_Delete] = 127;
  io.KeyMap[ImGuiKey_Backspace] = 8;
  io.KeyMap[ImGuiKey_Space] = ' ';
  io.KeyMap[ImGuiKey_Enter] = '\r';
  io.KeyMap[ImGuiKey_Escape] = 27;
  io.KeyMap[ImGuiKey_KeyPadEnter] = '\r';
  // Ctrl+letter arrives from GLUT as a control code; keyboard() presses the
  // letter's index instead, so that the edit shortcuts see the letter.
  io.KeyMap[ImGuiKey_A] = 'a';
  io.KeyMap[ImGuiKey_C] = 'c';
  io.KeyMap[ImGuiKey_V] = 'v';
  io.KeyMap[ImGuiKey_X] = 'x';
  io.KeyMap[ImGuiKey_Y] = 'y';
  io.KeyMap[ImGuiKey_Z] = 'z';
}

constexpr unsigned char kLastControlLetter = 26;  // Ctrl+Z

void setModifiers(ImGuiIO& io, int modifiers) {
  io.KeyShift = (modifiers & kUiShift) != 0;
  io.KeyAlt = (modifiers & kUiAlt) != 0;
  io.KeyCtrl = (modifiers & kUiCtrl) != 0;
}

// GLUT numbers the middle button 1 and the right 2; ImGui the other way.
int imguiButton(int glutButton) {
  switch (glutButton) {
    case 1: return 2;
    case 2: return 1;
    default: return glutButton;
  }
}

void ignoreRecoveryMessage(void*, const char*, ...) {}
}  // namespace

int uiModifiersOfGlut(int glutModifiers) {
  return ((glutModifiers & GLUT_ACTIVE_SHIFT) != 0 ? kUiShift : 0) |
         ((glutModifiers & GLUT_ACTIVE_ALT) != 0 ? kUiAlt : 0) |
         ((glutModifiers & GLUT_ACTIVE_CTRL) != 0 ? kUiCtrl : 0);
}

UiContext::UiContext() {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the layout is saved
  io.LogFilename = nullptr;
  mapKeys(io);
  ImGui::StyleColorsDark();
  ImGui_ImplOpenGL2_Init();
  lastPassTime_ = secondsNow();
}

UiContext::~UiContext() {
  makeCurrent();
  ImGui_ImplOpenGL2_Shutdown();
  ImGui::DestroyContext(context_);
}

void UiContext::reshape(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
}

void UiContext::makeCurrent() const { ImGui::SetCurrentContext(context_); }

void UiContext::keyboard(unsigned char key, int x, int y, int modifiers) {
  makeCurrent();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  setModifiers(io, modifiers);
  // Ctrl turns letters into control codes; the edit keys arrive as codes too.
  if (key >= ' ' && key != 127) io.AddInputCharacter(key);
  const bool ctrlLetter = io.KeyCtrl && key >= 1 && key <= kLastControlLetter;
  pressKey(ctrlLetter ? 'a' + key - 1 : key);
}

void UiContext::pressKey(int index) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[index] = true;
  // A fresh press even when the last pass saw the same key down: no pass
  // saw it released in between, and ImGui would take it as held.
  io.KeysDownDuration[index] = -1.0f;
  passKeys_.push_back(index);
}

void UiContext::specialKey(int glutKey, int x, int y, int modifiers) {
  makeCurrent();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  setModifiers(io, modifiers);
  const int index = kSpecialKeyBase + glutKey;
  if (index < 0 || index >= static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) return;
  pressKey(index);
}

void UiContext::mouseButton(int glutButton, bool pressed, int modifiers, int x, int y) {
  makeCurrent();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  setModifiers(io, modifiers);
  const int button = imguiButton(glutButton);
  if (button >= 0 && button < static_cast<int>(IM_ARRAYSIZE(io.MouseDown))) io.MouseDown[button] = pressed;
}

void UiContext::mouseMotion(int x, int y) {
  makeCurrent();
  ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

bool UiContext::widgetActive() const {
  // A press on the canvas's empty space makes the canvas itself active
  // (ImGui's window move, even for a window that cannot move): no widget.
  makeCurrent();
  const ImGuiID active = ImGui::GetActiveID();
  return active != 0 && active != canvasMoveId_;
}

bool UiContext::holdsMouse(int x, int y) const {
  // ImGui's own answer (io.WantCaptureMouse) is a frame late and true over
  // the whole canvas window.
  if (widgetActive()) return true;
  const Imath::V2f point(static_cast<float>(x), static_cast<float>(y));
  return std::any_of(lastBoxes_.begin(), lastBoxes_.end(),
                     [&](const auto& entry) { return entry.second.intersects(point); });
}

void UiContext::releasePassKeys() {
  ImGuiIO& io = ImGui::GetIO();
  for (const int key : passKeys_) io.KeysDown[key] = false;
  passKeys_.clear();
}

bool UiContext::beginPass() {
  // ImGui asserts on a frame without area (a minimised window).
  if (width_ == 0 || height_ == 0) return false;
  makeCurrent();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
  const double now = secondsNow();
  io.DeltaTime = std::max(static_cast<float>(now - lastPassTime_), kMinFrameSeconds);
  lastPassTime_ = now;
  ImGui_ImplOpenGL2_NewFrame();
  ImGui::NewFrame();
  // One transparent canvas window over the whole display carries every
  // widget; it is never asked whether it wants the mouse.
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##canvas", nullptr, kCanvasFlags);
  canvasMoveId_ = ImGui::GetCurrentWindow()->MoveId;
  layout_.reset(Imath::Box2f(Imath::V2f(0.0f), Imath::V2f(static_cast<float>(width_), static_cast<float>(height_))));
  scopes_.clear();
  clips_.clear();
  passBoxes_.clear();
  lastWidgetBox_ = Imath::Box2f();
  passEditing_ = false;
  passTooltip_.clear();
  return true;
}

void UiContext::endPass() {
  assert(layout_.depth() == 1 && scopes_.empty());
  makeCurrent();
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  lastBoxes_.swap(passBoxes_);
  editingText_ = passEditing_;
  shownTooltip_ = passTooltip_;
  layoutSettled_ = layout_.settled();
  releasePassKeys();
}

void UiContext::abandonPass() noexcept {
  makeCurrent();
  ImGui::ErrorCheckEndFrameRecover(ignoreRecoveryMessage);
  ImGui::EndFrame();
  scopes_.clear();
  clips_.clear();
  layoutSettled_ = layout_.settled();
  releasePassKeys();
}

void UiContext::pushScope(std::string_view name) {
  scopes_.emplace_back(name);
  ImGui::PushID(name.data(), name.data() + name.size());
}

void UiContext::popScope() {
  assert(!scopes_.empty());
  scopes_.pop_back();
  ImGui::PopID();
}

std::string UiContext::pathOf(std::string_view id) const {
  std::string path;
  for (const std::string& scope : scopes_) path.append(scope).push_back('/');
  path.append(id);
  return path;
}

Imath::V2f UiContext::rememberedSize(std::string_view key) const { return layout_.rememberedSize(pathOf(key)); }

Imath::V2f UiContext::groupContentSize() const {
  const Imath::Box2f extent = layout_.currentExtent();
  return extent.isEmpty() ? Imath::V2f(0.0f) : extent.size();
}

std::optional<Imath::Box2f> UiContext::widgetBox(std::string_view path) const {
  const auto found = lastBoxes_.find(path);
  if (found == lastBoxes_.end()) return std::nullopt;
  return found->second;
}

}  // namespace quorel
