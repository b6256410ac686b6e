// The words of the host's --help: what each command is for, and the footers.
#pragma once

namespace options_text {

extern const char* const kHostDescription;
extern const char* const kHostFooter;
extern const char* const kScriptFooter;  // run's and replay's
extern const char* const kRunDescription;
extern const char* const kReplayDescription;
extern const char* const kLiveDescription;
extern const char* const kLiveFooter;
extern const char* const kDevicesDescription;
extern const char* const kDevicesFooter;
extern const char* const kCheckDescription;
extern const char* const kCheckFooter;

}  // namespace options_text
