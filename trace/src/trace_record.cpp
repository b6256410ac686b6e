/*
 * Turns a queued record back into its trace line. FormatRecord visits the variant with LineOf,
 * which rebuilds the matching effect from what the record owns and passes it to the format's Line;
 * an enqueued message goes to Event instead. Nothing is kept between calls, so the record has to
 * stay unchanged only until the call returns.
 */
#include "trace/trace_record.h"

#include <vector>

namespace trace {
namespace {

namespace effect = platform::effect;

// Renders each kind of record as the effect it was copied from; a kind left out does not compile.
struct LineOf {
  const TraceFormat& format;

  // The pointer must not be null, so a record whose message has been moved out can no longer be
  // formatted.
  std::string operator()(const std::unique_ptr<BMessage>& message) const {
    return format.Event(*message);
  }
  std::string operator()(const record::Registered& r) const {
    // The observer posts one record per device, so three devices registered together give three
    // records. The vector is a local that lasts until Line has returned.
    const std::vector<platform::RegisteredDevice> devices{r.device};
    return format.Line(effect::Registration{devices});
  }
  std::string operator()(const record::FileWritten& r) const {
    return format.Line(effect::FileWrite{r.path, r.bytes});
  }
  std::string operator()(const record::ConfigurationSet& r) const {
    return format.Line(effect::UsbConfiguration{r.device, r.index, r.result});
  }
  std::string operator()(const record::ControlTransfer& r) const {
    return format.Line(effect::UsbControl{r.device, r.request, r.result});
  }
  std::string operator()(const record::ThreadStarted& r) const {
    return format.Line(effect::ThreadStart{r.id, r.name, r.priority});
  }
  std::string operator()(const record::ThreadEnded& r) const {
    return format.Line(effect::ThreadEnd{r.id, r.name});
  }
  std::string operator()(const record::ShellCommand& r) const {
    return format.Line(effect::ShellCommand{r.command_line});
  }
  std::string operator()(const record::Launched& r) const {
    return format.Line(effect::Launch{r.path, r.result});
  }
  std::string operator()(const record::WorkspaceActivated& r) const {
    return format.Line(effect::WorkspaceActivation{r.index});
  }
  std::string operator()(const record::TeamMinimized& r) const {
    return format.Line(effect::Minimize{r.frame, r.team, r.zoom});
  }
  std::string operator()(const record::MessageSent& r) const {
    return format.Line(effect::MessageSend{r.signature, *r.message});
  }
};

}  // namespace

std::string FormatRecord(const TraceFormat& format, const Record& record) {
  return std::visit(LineOf{format}, record);
}

}  // namespace trace
