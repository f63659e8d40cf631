/*
 * Holds the help screen's text as one constant string, built from adjacent literals that the
 * compiler joins into a single literal, so nothing is assembled at run time.
 */
#include "app/panels/help_text.h"

namespace quorel {

// Tabs line each key up with its description; the text runs keys first, then the mouse, then the
// numbered working sequence. Both the pointer and the characters are const, so the text can be
// neither reassigned nor edited.
const char* const helpText =
    "\t\n"
    "F1\t- help window\n"
    "F     \t- Full screen on/off \n"
    "Q    \t- exit from program \n"
    "Enter - Make mesh with current Setting \n"
    "W \t- view mode (Solid, Wire , Point)\n"
    "G \t- Anaglypth stereo on/off  \n"
    "Esc \t- Stop Capture \n"
    "\n"
    "Mouse:\t\n"
    "Mouse left \t- Rotate Mesh\n"
    "Control+Mouse left \t- Translate Mesh\n"
    "Working sequence:\n"
    ":\n"
    "1.Making checkboard on A3 or A4 page:\n"
    "\tgo Menu ->File->make checkbord file\n"
    "\tSave with some tata.doc name\n"
    "\tOpen this file with MS word\n"
    "\tPrint it. \n"
    "2.Put Your object onto center of the printed page\t\n"
    "\tConnect web camera(if not connected)\n"
    "3.Press \tStart capture button\n"
    "\tslow rotate the page by Your hand\n"
    "\twhich the camera must look at center of the page with angle about 45 degrees\n"
    "\tYou must see markers on checkboard\n"
    "4.When You collect enought views please stop capturing by Stop Capture button\t\n"
    "\tNow You have raw data scanned in memory!\n"
    "5.Wait for result\n"
    "6. You can change reconstruction parameters like \n"
    "cube_size - need remake new Vertex set with \"Make New Cube Data\" - take a long time :(\n"
    "any of Mesh parameters & press \"Make New Mesh\" - several seconds :)\n"
    "\n";

}  // namespace quorel
