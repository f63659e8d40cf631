// The file dialog's part of the window: opening it for a file action.
#include "app/window/app_window.h"

void AppWindow::openFileDialog(int32_t action) { pendingFileAction = action; }
