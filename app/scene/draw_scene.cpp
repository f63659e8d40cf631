// The 3-D scene below the widgets: the frame store's camera view and
// volume cube, and the mesh view. It joins the window with the mesh view;
// until then the scene is the cleared background.
#include "app/window/app_window.h"

void AppWindow::drawScene() {}
