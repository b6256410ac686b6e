/*
 * Builds the device descriptions that the mocked bus plugs in, from two sources: the paragraphs of
 * a umockdev text file, or a spec whose fields are turned into raw USB descriptors and a matching
 * umockdev record. Both ways fill the same struct, with the record text for umockdev next to the
 * binary descriptors. The two readers at the end walk such descriptors by their length bytes, one
 * to map endpoints to interfaces, the other to pick out the IDs and the first endpoint.
 */
#include "libusb/mock/DeviceRecord.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

namespace usb_mock {
namespace {

// Takes two digits at a time: "1201" gives 0x12 and 0x01. A last odd digit is dropped, and a pair
// such as "zz" makes std::stoul throw.
std::vector<uint8_t> DecodeHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

std::string EncodeHex(const std::vector<uint8_t>& bytes) {
  std::string hex;
  for (uint8_t byte : bytes) hex += fmt::format("{:02x}", byte);
  return hex;
}

// USB descriptors hold 16-bit fields low byte first, so 0x045e is appended as 5e 04.
void AppendLittleEndian16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xff));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// One paragraph of a fixture file. The node line is dropped: the mock makes the node itself,
// before the device appears, so that nothing can open it as a plain file.
DeviceRecord ParseRecord(const std::string& paragraph) {
  DeviceRecord record;
  std::istringstream lines(paragraph);
  std::string line;
  bool hub = false;
  while (std::getline(lines, line)) {
    if (line.rfind("N: ", 0) == 0) {
      record.node = "/dev/" + line.substr(3);
      continue;
    }
    if (line.rfind("P: ", 0) == 0) record.syspath = line.substr(3);
    if (line.rfind("H: descriptors=", 0) == 0) record.descriptors = DecodeHex(line.substr(15));
    // Device class 9 is the USB class of hubs, and it decides which driver name the record gets
    // below.
    if (line.rfind("E: TYPE=9/", 0) == 0) hub = true;
    record.text += line + "\n";
  }
  if (record.syspath.empty() || record.node.empty()) {
    throw std::runtime_error("fixture record without P: or N: line");
  }
  // Interface 0 alone gets a driver here, however many interfaces the descriptors list.
  record.kernel_drivers[0] = hub ? "hub" : "usbhid";
  return record;
}

}  // namespace

std::vector<DeviceRecord> ReadRecords(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read fixture " + path);
  std::vector<DeviceRecord> records;
  std::string line;
  std::string paragraph;
  while (std::getline(file, line)) {
    // A blank line ends a record; several in a row add no empty one.
    if (line.empty()) {
      if (!paragraph.empty()) records.push_back(ParseRecord(paragraph));
      paragraph.clear();
    } else {
      paragraph += line + "\n";
    }
  }
  // The last record need not be followed by a blank line.
  if (!paragraph.empty()) records.push_back(ParseRecord(paragraph));
  return records;
}

DeviceRecord MakeRecord(const DeviceSpec& spec) {
  // Built once and ahead of the headers, because each configuration repeats these bytes and states
  // their total size before them.
  std::vector<uint8_t> interfaces;
  for (size_t number = 0; number < spec.interfaces.size(); ++number) {
    const InterfaceSpec& interface = spec.interfaces[number];
    // Class 3 is HID; subclass 1 with protocol 2 marks a boot-protocol mouse.
    const bool hid = interface.interface_class == 3;
    interfaces.insert(interfaces.end(),
                      {9, 4, static_cast<uint8_t>(number), 0,
                       static_cast<uint8_t>(interface.endpoints.size()), interface.interface_class,
                       hid ? uint8_t{1} : uint8_t{0}, hid ? uint8_t{2} : uint8_t{0}, 0});
    // The HID descriptor sits between the interface and its endpoints: version 1.11, and one
    // report descriptor (type 0x22) of 0x0034 = 52 bytes.
    if (hid) interfaces.insert(interfaces.end(), {9, 0x21, 0x11, 0x01, 0, 1, 0x22, 0x34, 0});
    for (const EndpointSpec& endpoint : interface.endpoints) {
      interfaces.insert(interfaces.end(), {7, 5, endpoint.address, endpoint.attributes});
      AppendLittleEndian16(interfaces, endpoint.max_packet_size);
      interfaces.push_back(10);
    }
  }

  // The device descriptor is 18 bytes in all: these 8, then 4 for the two IDs, then 6 that end
  // with the number of configurations.
  std::vector<uint8_t> descriptors = {18, 1, 0x00, 0x02, 0, 0, 0, 8};
  AppendLittleEndian16(descriptors, spec.vendor_id);
  AppendLittleEndian16(descriptors, spec.product_id);
  descriptors.insert(descriptors.end(),
                     {0x00, 0x01, 1, 2, 0, static_cast<uint8_t>(spec.configurations)});
  for (int value = 1; value <= spec.configurations; ++value) {
    descriptors.insert(descriptors.end(), {9, 2});
    // The total length covers this 9-byte header too: one HID interface with one endpoint gives 9
    // + (9 + 9 + 7) = 34.
    AppendLittleEndian16(descriptors, static_cast<uint16_t>(9 + interfaces.size()));
    descriptors.insert(descriptors.end(), {static_cast<uint8_t>(spec.interfaces.size()),
                                           static_cast<uint8_t>(value), 0, 0xa0, 0x32});
    descriptors.insert(descriptors.end(), interfaces.begin(), interfaces.end());
  }

  DeviceRecord record;
  const int port = spec.address - 1;
  record.syspath = fmt::format("/devices/pci0000:00/0000:00:14.0/usb1/1-{}", port);
  record.node = fmt::format("/dev/bus/usb/001/{:03d}", spec.address);
  record.descriptors = descriptors;
  // The doubled backslash puts a literal \n into the record, which umockdev reads as a newline
  // inside the attribute's value; the plain one ends the record's line. An unconfigured device
  // gets an empty bConfigurationValue.
  record.text = fmt::format(
      "P: {syspath}\n"
      "E: DEVNAME={node}\n"
      "E: DEVTYPE=usb_device\n"
      "E: DRIVER=usb\n"
      "E: SUBSYSTEM=usb\n"
      "E: BUSNUM=001\n"
      "E: DEVNUM={address:03d}\n"
      "E: MAJOR=189\n"
      "E: MINOR={minor}\n"
      "E: PRODUCT={vendor:x}/{product:x}/100\n"
      "E: TYPE=0/0/0\n"
      "A: busnum=1\\n\n"
      "A: devnum={address}\\n\n"
      "A: speed=1.5\\n\n"
      "A: bConfigurationValue={configuration}\n"
      "A: idVendor={vendor:04x}\\n\n"
      "A: idProduct={product:04x}\\n\n"
      "A: dev=189:{minor}\\n\n"
      "{names}"
      "H: descriptors={hex}\n",
      fmt::arg("syspath", record.syspath), fmt::arg("node", record.node),
      fmt::arg("address", spec.address), fmt::arg("minor", spec.address - 1),
      fmt::arg("vendor", spec.vendor_id), fmt::arg("product", spec.product_id),
      fmt::arg("configuration", spec.active_configuration > 0
                                    ? fmt::format("{}\\n", spec.active_configuration)
                                    : std::string()),
      fmt::arg(
          "names",
          (spec.manufacturer.empty() ? std::string()
                                     : fmt::format("A: manufacturer={}\\n\n", spec.manufacturer)) +
              (spec.product.empty() ? std::string()
                                    : fmt::format("A: product={}\\n\n", spec.product))),
      fmt::arg("hex", EncodeHex(descriptors)));
  for (size_t number = 0; number < spec.interfaces.size(); ++number) {
    // An interface without a driver gets no entry at all, since the mock takes an entry's presence
    // to mean that a driver is bound.
    if (!spec.interfaces[number].kernel_driver.empty()) {
      record.kernel_drivers[static_cast<int>(number)] = spec.interfaces[number].kernel_driver;
    }
  }
  return record;
}

std::string WheelMouseFixturePath() {
  return std::string(SCROLLWICK_FIXTURE_DIR) + "/wheel-mouse.umockdev";
}

std::map<uint8_t, int> EndpointInterfaces(const std::vector<uint8_t>& descriptors) {
  std::map<uint8_t, int> interfaces;
  int current = -1;
  int configurations = 0;
  // A length byte of 0 ends the walk, which could not advance past it.
  for (size_t at = 0; at + 1 < descriptors.size() && descriptors[at] > 0; at += descriptors[at]) {
    const uint8_t type = descriptors[at + 1];
    // The second configuration descriptor ends the walk, so its interfaces cannot overwrite those
    // of the first.
    if (type == 2 && ++configurations > 1) break;
    if (type == 4 && at + 2 < descriptors.size()) current = descriptors[at + 2];
    if (type == 5 && at + 2 < descriptors.size()) interfaces[descriptors[at + 2]] = current;
  }
  return interfaces;
}

DescribedDevice Describe(const std::vector<uint8_t>& d) {
  DescribedDevice device;
  // Anything shorter than a device descriptor yields the defaults, with interface class -1.
  if (d.size() < 18) return device;
  device.vendor_id = static_cast<uint16_t>(d[8] | d[9] << 8);
  device.product_id = static_cast<uint16_t>(d[10] | d[11] << 8);
  bool in_first_interface = false;
  for (size_t at = 0; at + 1 < d.size() && d[at] > 0; at += d[at]) {
    const uint8_t type = d[at + 1];
    if (type == 4 && at + 5 < d.size()) {
      // The class is negative only until the first interface descriptor has been read, so later
      // interfaces and configurations turn this off for good.
      in_first_interface = device.interface_class < 0;
      if (in_first_interface) device.interface_class = d[at + 5];
    }
    // Address 0 means that no endpoint has been taken yet, so the first one wins. Size bytes 04 00
    // give 4.
    if (type == 5 && in_first_interface && device.endpoint.address == 0 && at + 5 < d.size()) {
      device.endpoint = {d[at + 2], d[at + 3], static_cast<uint16_t>(d[at + 4] | d[at + 5] << 8)};
    }
  }
  return device;
}

}  // namespace usb_mock
