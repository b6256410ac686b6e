// A shared object that is no add-on: it loads, but has no instantiate_input_device.
extern "C" __attribute__((visibility("default"))) int not_an_input_device() {
  return 0;
}
