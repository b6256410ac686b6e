/*
 * Talks to the session bus through sd-bus on behalf of the media tools. OpenSession makes the one
 * connection, which the MprisBus object owns until its destructor. Names, Call, Volume and
 * SetVolume each build a message and hand it to CallUntil, which blocks for the reply or the
 * deadline; a negative result from any step skips the later ones and ends up as words in the
 * caller's error string. PlaybackStatuses works differently: it queues one question per player and
 * runs the bus itself while OnStatus collects the replies, so slow players are waited for
 * together, not in turn.
 */
#include "mpris_bus.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <systemd/sd-bus.h>

namespace media_tool {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
// Call addresses this interface directly. Get and Set are addressed to kProperties instead and
// carry this name as their first argument.
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// sd-bus's error, freed when it goes.
class BusError {
 public:
  ~BusError() { sd_bus_error_free(&error_); }
  sd_bus_error* get() { return &error_; }
  // The bus's message when there is one, else the errno's.
  std::string Describe(int result) const {
    return error_.message != nullptr ? error_.message : std::strerror(-result);
  }

 private:
  // Must start as the null error: the destructor frees it even when no call ever filled it in, and
  // Describe tests its message for null.
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// A message, unreferenced when it goes.
struct Message {
  ~Message() { sd_bus_message_unref(message); }
  sd_bus_message* message = nullptr;
};

// What is left until `deadline`, in microseconds, for sd-bus (which takes 0 for its default).
uint64_t MicrosecondsUntil(Deadline deadline) {
  // The cast cuts off fractions, so with 400 ns left this is already 0. Callers must treat 0 as
  // expired and not pass it on, or sd-bus would wait for its own default time.
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<uint64_t>(left.count()) : 0;
}

// A Properties.Get call for one of the player interface's properties.
int NewGet(sd_bus* bus, const std::string& player, const char* property, sd_bus_message** call) {
  // If the append fails, *call already holds a message, which stays the caller's to release; the
  // callers here pass a field of a Message, whose destructor does that.
  int result =
      sd_bus_message_new_method_call(bus, call, player.c_str(), kObjectPath, kProperties, "Get");
  if (result >= 0) result = sd_bus_message_append(*call, "ss", kPlayerInterface, property);
  return result;
}

// Enters the variant a Properties.Get reply holds; false, with its type in `type`, when the
// variant holds something other than `wanted`.
bool EnterVariant(sd_bus_message* reply, const char* wanted, std::string& type) {
  // Peeking first lets a caller name the type it found: for a Volume sent as an integer, `type`
  // becomes "i". On success the read position is inside the variant, so the next read yields the
  // value itself.
  const char* contents = nullptr;
  char kind = 0;
  if (sd_bus_message_peek_type(reply, &kind, &contents) <= 0 || kind != 'v' ||
      contents == nullptr) {
    type = "none";
    return false;
  }
  type = contents;
  return type == wanted && sd_bus_message_enter_container(reply, 'v', wanted) > 0;
}

// One player's answer to the status question, filled in by the reply's callback.
struct StatusAnswer {
  std::string player;
  std::optional<std::string> status;
  bool answered = false;
  sd_bus_slot* slot = nullptr;
};

// Runs from sd_bus_process in PlaybackStatuses. It marks the answer before looking at the reply,
// so an error or a value of the wrong type also ends the wait for this player, just without a
// status. The text belongs to the reply, hence the copy into a string.
int OnStatus(sd_bus_message* reply, void* data, sd_bus_error*) {
  auto* answer = static_cast<StatusAnswer*>(data);
  answer->answered = true;
  std::string type;
  const char* text = nullptr;
  if (!sd_bus_message_is_method_error(reply, nullptr) && EnterVariant(reply, "s", type) &&
      sd_bus_message_read_basic(reply, 's', &text) > 0 && text != nullptr) {
    answer->status = text;
  }
  return 0;
}

}  // namespace

std::unique_ptr<MprisBus> MprisBus::OpenSession(std::string& error) {
  sd_bus* bus = nullptr;
  const int result = sd_bus_open_user(&bus);
  if (result < 0) {
    sd_bus_unref(bus);
    error = std::string("cannot reach the session bus: ") + std::strerror(-result);
    return nullptr;
  }
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<MprisBus>(new MprisBus(bus));
}

MprisBus::~MprisBus() {
  // The connection is owned here alone; messages still queued are sent before it closes.
  sd_bus_flush_close_unref(bus_);
}

// `reply` may be null when only success matters, as in Call and SetVolume. An error sent back by
// the player also comes out as a negative result. `why` is written only on failure.
int MprisBus::CallUntil(sd_bus_message* message, Deadline deadline, sd_bus_message** reply,
                        std::string& why) {
  const uint64_t left = MicrosecondsUntil(deadline);
  if (left == 0) {
    why = "no answer within " + std::to_string(kCommandTimeout.count()) + " s";
    return -ETIMEDOUT;
  }
  BusError bus_error;
  const int result = sd_bus_call(bus_, message, left, bus_error.get(), reply);
  if (result == -ETIMEDOUT) {
    why = "no answer within " + std::to_string(kCommandTimeout.count()) + " s";
  } else if (result < 0) {
    why = bus_error.Describe(result);
  }
  return result;
}

std::optional<std::vector<std::string>> MprisBus::Names(Deadline deadline, std::string& error) {
  Message call;
  Message reply;
  std::string why;
  int result =
      sd_bus_message_new_method_call(bus_, &call.message, "org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames");
  if (result < 0) why = std::strerror(-result);
  if (result >= 0) result = CallUntil(call.message, deadline, &reply.message, why);
  // sd_bus_message_read_strv allocates both the array and each string in it, so the loop below
  // frees every name once it is copied and then the array. The array may stay null for an empty
  // list, which the loop allows for.
  char** names = nullptr;
  if (result >= 0) {
    result = sd_bus_message_read_strv(reply.message, &names);
    if (result < 0) why = std::strerror(-result);
  }
  if (result < 0) {
    error = "cannot list the names on the session bus: " + why;
    return std::nullopt;
  }
  std::vector<std::string> list;
  for (char** name = names; name != nullptr && *name != nullptr; ++name) {
    list.emplace_back(*name);
    std::free(*name);
  }
  std::free(names);
  return list;
}

std::map<std::string, std::string> MprisBus::PlaybackStatuses(
    const std::vector<std::string>& players, Deadline deadline) {
  // Sized once and never grown: each pending question holds a pointer to its element, and a
  // reallocation would leave those pointers dangling.
  std::vector<StatusAnswer> answers(players.size());
  for (size_t i = 0; i < players.size(); ++i) {
    answers[i].player = players[i];
    Message call;
    // Worked out anew for each player, so that all questions expire at the same deadline however
    // long the asking takes. OnStatus cannot run before sd_bus_process is called, so storing the
    // flag here never overwrites an answer.
    const uint64_t left = MicrosecondsUntil(deadline);
    // A question that cannot be asked counts as answered, with no status.
    answers[i].answered =
        left == 0 || NewGet(bus_, players[i], "PlaybackStatus", &call.message) < 0 ||
        sd_bus_call_async(bus_, &answers[i].slot, call.message, OnStatus, &answers[i], left) < 0;
  }
  // Every question is out: the answers come in whatever order the players give them.
  const auto unanswered = [&answers] {
    for (const StatusAnswer& answer : answers) {
      if (!answer.answered) return true;
    }
    return false;
  };
  while (unanswered()) {
    // One call handles at most one piece of work and returns above 0 when it did some, so it is
    // repeated until nothing is pending, and only then does the loop sleep. After waking, the loop
    // checks again who is still unanswered.
    const int processed = sd_bus_process(bus_, nullptr);
    if (processed < 0) break;
    if (processed > 0) continue;
    const uint64_t left = MicrosecondsUntil(deadline);
    if (left == 0 || sd_bus_wait(bus_, left) < 0) break;
  }
  std::map<std::string, std::string> statuses;
  for (StatusAnswer& answer : answers) {
    // This has to happen while `answers` still exists, since an open slot would call OnStatus with
    // a pointer into it.
    sd_bus_slot_unref(answer.slot);  // a question still open is given up
    if (answer.status) statuses.emplace(answer.player, *answer.status);
  }
  return statuses;
}

bool MprisBus::Call(const std::string& player, const char* method, Deadline deadline,
                    std::string& error) {
  Message call;
  std::string why;
  int result = sd_bus_message_new_method_call(bus_, &call.message, player.c_str(), kObjectPath,
                                              kPlayerInterface, method);
  if (result < 0) why = std::strerror(-result);
  if (result >= 0) result = CallUntil(call.message, deadline, nullptr, why);
  if (result < 0) error = player + ": " + method + " failed: " + why;
  return result >= 0;
}

// The number is returned as the player sent it, possibly below 0, above 1.0 or not finite;
// IsVolume and the stepping functions in volume.h deal with that.
std::optional<double> MprisBus::Volume(const std::string& player, Deadline deadline,
                                       std::string& error) {
  Message call;
  Message reply;
  std::string why;
  int result = NewGet(bus_, player, "Volume", &call.message);
  if (result < 0) why = std::strerror(-result);
  if (result >= 0) result = CallUntil(call.message, deadline, &reply.message, why);
  if (result < 0) {
    error = player + ": cannot read Volume: " + why;
    return std::nullopt;
  }
  std::string type;
  double volume = 0;
  if (!EnterVariant(reply.message, "d", type)) {
    error = player + ": Volume is of type " + type + ", not d (a number from 0 to 1)";
    return std::nullopt;
  }
  result = sd_bus_message_read_basic(reply.message, 'd', &volume);
  if (result < 0) {
    error = player + ": cannot read Volume: " + std::strerror(-result);
    return std::nullopt;
  }
  return volume;
}

// Sends the volume unchanged, with no range check here. In "ssv" the variant takes two arguments,
// its own type "d" and then the value, which must be a double because the variadic call converts
// nothing.
bool MprisBus::SetVolume(const std::string& player, double volume, Deadline deadline,
                         std::string& error) {
  Message call;
  std::string why;
  int result = sd_bus_message_new_method_call(bus_, &call.message, player.c_str(), kObjectPath,
                                              kProperties, "Set");
  if (result >= 0)
    result = sd_bus_message_append(call.message, "ssv", kPlayerInterface, "Volume", "d", volume);
  if (result < 0) why = std::strerror(-result);
  if (result >= 0) result = CallUntil(call.message, deadline, nullptr, why);
  if (result < 0) error = player + ": cannot set Volume: " + why;
  return result >= 0;
}

}  // namespace media_tool
