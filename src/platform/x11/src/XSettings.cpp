/*
 * Parses the binary _XSETTINGS_SETTINGS property into a serial and a map of named settings.
 * ParseXSettings takes the byte order from the first byte and walks the rest with one Reader,
 * whose position moves past each field in turn; ReadBody reads the part that depends on the
 * setting's type. A failed read anywhere makes the whole result empty, so no partial settings are
 * handed out.
 */
#include "platform/x11/XSettings.h"

#include <cstring>

namespace platform::x11 {
namespace {

constexpr uint8_t kLeastSignificantFirst = 0;  // X's LSBFirst
constexpr uint8_t kMostSignificantFirst = 1;   // X's MSBFirst

// Reads the property front to back; every read fails once the bytes run out.
class Reader {
 public:
  Reader(std::string_view bytes, bool most_significant_first)
      : bytes_(bytes), msb_first_(most_significant_first) {}

  // offset_ never passes the end, so the subtraction cannot wrap, whereas offset_ + count could
  // for a huge count.
  bool Skip(size_t count) {
    if (count > bytes_.size() - offset_) return false;
    offset_ += count;
    return true;
  }
  std::optional<uint8_t> Byte() { return Number<uint8_t>(); }
  std::optional<uint16_t> Card16() { return Number<uint16_t>(); }
  std::optional<uint32_t> Card32() { return Number<uint32_t>(); }
  // A length of 5 takes 5 bytes and skips 3; for 8 the outer % 4 turns the 4 into 0. Missing
  // padding fails the read too.
  std::optional<std::string> Text(size_t length) {
    if (length > bytes_.size() - offset_) return std::nullopt;
    std::string text(bytes_.substr(offset_, length));
    offset_ += length;
    // Each string is padded to a multiple of four bytes.
    if (!Skip((4 - length % 4) % 4)) return std::nullopt;
    return text;
  }

 private:
  template <typename Unsigned>
  std::optional<Unsigned> Number() {
    if (sizeof(Unsigned) > bytes_.size() - offset_) return std::nullopt;
    Unsigned value = 0;
    for (size_t i = 0; i < sizeof(Unsigned); ++i) {
      // The bytes 01 02 give 0x0102 with the most significant first, and 0x0201 otherwise. The
      // cast to uint8_t keeps a byte such as 0xFF from being sign-extended.
      const size_t index = msb_first_ ? i : sizeof(Unsigned) - 1 - i;
      value = static_cast<Unsigned>((value << 8) | static_cast<uint8_t>(bytes_[offset_ + index]));
    }
    offset_ += sizeof(Unsigned);
    return value;
  }

  std::string_view bytes_;
  size_t offset_ = 0;
  bool msb_first_;
};

std::optional<XSetting> ReadBody(Reader& reader, uint8_t type) {
  XSetting setting;
  setting.type = static_cast<XSetting::Type>(type);
  switch (setting.type) {
    case XSetting::Type::kInteger: {
      const std::optional<uint32_t> value = reader.Card32();
      if (!value) return std::nullopt;
      // The bits are taken as signed: 0xFFFFFFFF becomes -1.
      setting.integer = static_cast<int32_t>(*value);
      return setting;
    }
    case XSetting::Type::kString: {
      const std::optional<uint32_t> length = reader.Card32();
      std::optional<std::string> text = length ? reader.Text(*length) : std::nullopt;
      if (!text) return std::nullopt;
      setting.text = std::move(*text);
      return setting;
    }
    case XSetting::Type::kColor:
      for (uint16_t& channel : setting.color) {
        const std::optional<uint16_t> value = reader.Card16();
        if (!value) return std::nullopt;
        channel = *value;
      }
      return setting;
  }
  // An unknown type ends the parse: the length of its body is not known, so the next setting could
  // not be found.
  return std::nullopt;
}

}  // namespace

std::optional<XSettingsProperty> ParseXSettings(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto order = static_cast<uint8_t>(bytes[0]);
  if (order != kLeastSignificantFirst && order != kMostSignificantFirst) return std::nullopt;
  Reader reader(bytes, order == kMostSignificantFirst);
  XSettingsProperty property;
  // Skips the order byte and the three after it. In these chains each read happens only if the one
  // before it succeeded.
  const std::optional<uint32_t> serial = reader.Skip(4) ? reader.Card32() : std::nullopt;
  const std::optional<uint32_t> count = serial ? reader.Card32() : std::nullopt;
  if (!count) return std::nullopt;
  property.serial = *serial;
  // The count is not trusted for any allocation; one that is too large ends at the first read past
  // the bytes.
  for (uint32_t i = 0; i < *count; ++i) {
    const std::optional<uint8_t> type = reader.Byte();
    const std::optional<uint16_t> name_length =
        type && reader.Skip(1) ? reader.Card16() : std::nullopt;
    std::optional<std::string> name = name_length ? reader.Text(*name_length) : std::nullopt;
    const std::optional<uint32_t> last_change = name ? reader.Card32() : std::nullopt;
    std::optional<XSetting> setting = last_change ? ReadBody(reader, *type) : std::nullopt;
    if (!setting) return std::nullopt;
    setting->last_change_serial = *last_change;
    // If a name occurs twice, the later setting replaces the earlier one.
    property.settings.insert_or_assign(std::move(*name), std::move(*setting));
  }
  return property;
}

}  // namespace platform::x11
