/*
 * Turns one trace record into its line of text. FormatRecord hands the record's active alternative
 * to LineOf, and the overload for that type passes the fields to the matching TraceFormat call, so
 * all wording stays in the format.
 */
#include "trace/trace_record.h"

namespace trace {
namespace {

// Picks the format's call for each kind of record; a kind left out does not compile.
struct LineOf {
  // Borrowed: the visitor lives for one std::visit call, so the format need only outlive that
  // call.
  const TraceFormat& format;

  // The pointer must not be null: it is dereferenced without a check, as is the one in
  // MessageSent.
  std::string operator()(const std::unique_ptr<BMessage>& message) const {
    return format.Event(*message);
  }
  std::string operator()(const record::Registered& r) const { return format.Registered(r.device); }
  std::string operator()(const record::FileWritten& r) const {
    return format.FileWritten(r.path, r.bytes);
  }
  std::string operator()(const record::ConfigurationSet& r) const {
    return format.ConfigurationSet(r.device, r.index, r.result);
  }
  std::string operator()(const record::ControlTransfer& r) const {
    return format.ControlTransfer(r.device, r.request, r.result);
  }
  std::string operator()(const record::ThreadStarted& r) const {
    return format.ThreadStarted(r.id, r.name, r.priority);
  }
  std::string operator()(const record::ThreadEnded& r) const {
    return format.ThreadEnded(r.id, r.name);
  }
  std::string operator()(const record::ShellCommand& r) const {
    return format.ShellCommand(r.command_line);
  }
  std::string operator()(const record::Launched& r) const {
    return format.Launched(r.path, r.result);
  }
  std::string operator()(const record::WorkspaceActivated& r) const {
    return format.WorkspaceActivated(r.index);
  }
  std::string operator()(const record::TeamMinimized& r) const {
    return format.TeamMinimized(r.frame, r.team, r.zoom);
  }
  std::string operator()(const record::MessageSent& r) const {
    return format.MessageSent(r.signature, *r.message);
  }
};

}  // namespace

std::string FormatRecord(const TraceFormat& format, const Record& record) {
  // A record left valueless by an exception makes std::visit throw std::bad_variant_access instead
  // of returning a line.
  return std::visit(LineOf{format}, record);
}

}  // namespace trace
