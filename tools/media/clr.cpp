// clr: the first media player tool of the add-on's buttons, over MPRIS.
#include "media_tool.h"

int main(int argc, char** argv) {
  return media_tool::RunMediaTool(media_tool::Tool::kClr, argc, argv);
}
