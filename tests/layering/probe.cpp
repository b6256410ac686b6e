// Compiled by the layering tests with one target's include path and headers forced in front
// (-include): whether those headers can be reached from that target's code.
