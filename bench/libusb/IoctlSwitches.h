// How many times each thread was switched out inside ioctl(2), for the libusb measurement.
//
// Under umockdev every usbfs request on a mocked node is a round trip over a socket to umockdev's
// worker thread, so a thread blocks, and counts a context switch, inside each one; on a real usbfs
// node those requests (submit, reap without delay, discard) never block. The measurement takes
// these switches out of each thread's count, so that what is left are the waits of our own design.
#pragma once

#include <map>

namespace libusb_measure {

// Switches (voluntary and involuntary) inside ioctl so far, by thread id.
std::map<int, long> SwitchesInsideIoctl();

}  // namespace libusb_measure
