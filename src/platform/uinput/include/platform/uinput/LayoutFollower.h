// The keyboard layout the desktop types in, kept up to date while a run goes on.
//
// At start the sources are asked in order, and the first that gives a layout libxkbcommon
// compiles is the one followed for the whole run: it is asked again each time a text begins, and
// a layout that differs from the last is compiled then. The sources after it are never asked.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/uinput/KeyboardLayout.h"
#include "platform/uinput/LayoutSource.h"

namespace platform::uinput {

class LayoutFollower {
 public:
  using Note = std::function<void(const std::string&)>;

  // `detail` hears which layout is typed in and where it came from, each change, and each source
  // passed over and why. Null, with `error`, only when no source gives a layout that compiles.
  static std::unique_ptr<LayoutFollower> Start(std::vector<std::unique_ptr<LayoutSource>> sources,
                                               Note detail, std::unique_ptr<KeyboardLayout>& first,
                                               std::string& error);

  // Any thread: the layout in use now when it is not the one the last call (or Start) gave,
  // else null. A layout that does not compile is said once and leaves the last one in use.
  std::unique_ptr<KeyboardLayout> Update();

  LayoutFollower(const LayoutFollower&) = delete;
  LayoutFollower& operator=(const LayoutFollower&) = delete;

 private:
  LayoutFollower(std::unique_ptr<LayoutSource> source, LayoutChoice choice, Note detail)
      : source_(std::move(source)), last_(std::move(choice)), detail_(std::move(detail)) {}
  static void Say(const Note& detail, const std::string& text);

  std::mutex mutex_;  // one question to the source at a time
  const std::unique_ptr<LayoutSource> source_;
  LayoutChoice last_;     // the last choice asked for, compiled or not
  std::string last_why_;  // what the source last said when it could not tell, said once
  std::string typing_in_;
  const Note detail_;
};

// The layout `choice` stands for.
std::unique_ptr<KeyboardLayout> CompileChoice(const LayoutChoice& choice, std::string& error);

}  // namespace platform::uinput
