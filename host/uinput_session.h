// The desktop, whichever it is, as where a run's input events go (--deliver uinput): a virtual
// input device made through uinput.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/EventSink.h"

// The virtual pointer, made through `node`; null, with `error` naming the node, the reason and the
// fix, when that cannot be done (or this host was built without libevdev and libxkbcommon), and
// nothing left set up. Warnings (a character the keyboard layout lacks, say) go to standard error;
// which layout it types in, and from where (layout_sources.h), is a detail (-v).
// `focus_is_terminal` says whether cut, copy and paste go to a terminal, which takes them with
// Shift; none: they never do.
std::unique_ptr<platform::EventSink> OpenUinputSink(const std::string& node,
                                                    std::function<bool()> focus_is_terminal,
                                                    std::string& error);
