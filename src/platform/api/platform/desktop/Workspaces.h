// Workspaces: which one is shown, and showing another.
#pragma once

#include "platform/SupportDefs.h"

int32 current_workspace();
// Reports the index to the observer, whatever it is, and shows that workspace when it exists; an
// index below 0 or past the last workspace changes nothing.
void activate_workspace(int32 index);
