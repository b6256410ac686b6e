// Compiled by the layering tests with the add-on's include path and one header forced in front
// (-include): whether that header can be reached from the add-on's code.
