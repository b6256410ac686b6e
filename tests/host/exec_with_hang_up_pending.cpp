// Runs a program as a parent can start the host: with SIGHUP blocked and one already sent, both of
// which it keeps across exec. Usage: exec_with_hang_up_pending PROGRAM [ARGUMENT...]
#include <csignal>
#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: exec_with_hang_up_pending PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  sigset_t hang_up;
  sigemptyset(&hang_up);
  sigaddset(&hang_up, SIGHUP);
  sigprocmask(SIG_BLOCK, &hang_up, nullptr);
  kill(getpid(), SIGHUP);
  execv(argv[1], argv + 1);
  std::perror("exec_with_hang_up_pending: cannot run the program");
  return 127;
}
