#include "mesh/io/isolated_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "quorel/error.h"

namespace quorel {

namespace {

constexpr char kAnswered = 'A';
constexpr char kRaised = 'E';

// Writes everything or gives up (the parent went away).
void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The address space the process maps now, in bytes; 0 when unknown.
std::size_t mappedBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  return read ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The child ends with the process that started it, even when that one is
// killed: a reader left behind would spin for good. The check after the
// request covers a parent that died before it was made.
void dieWithParent(pid_t parent) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
  // An interrupt ends the child as it is: the parent's handlers (which
  // remove the parent's temporary files) are not the child's to run.
  for (const int interrupt : {SIGINT, SIGTERM, SIGHUP}) ::signal(interrupt, SIG_DFL);
}

// Room for `mostMemoryBytes` more than the copy of the parent holds: a
// reader that would need more fails an allocation instead of taking the
// machine's memory.
void limitMemory(std::size_t mostMemoryBytes) {
  const std::size_t mapped = mappedBytes();
  if (mapped == 0) return;
  const rlimit limit{mapped + mostMemoryBytes, mapped + mostMemoryBytes};
  ::setrlimit(RLIMIT_AS, &limit);
}

[[noreturn]] void runChild(int fd, const std::function<std::string()>& work, std::size_t mostMemoryBytes) {
  std::string reply;
  try {
    reply = kAnswered + work();
  } catch (const char* message) {
    reply = std::string(1, kRaised) + message;
  } catch (const std::bad_alloc&) {
    reply = std::string(1, kRaised) + "needs more than its " + std::to_string(mostMemoryBytes >> 20) +
            " MiB of memory";
  } catch (...) {
    reply = std::string(1, kRaised) + "unknown error";
  }
  writeAll(fd, reply);
  ::_exit(0);
}

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    closeEnd(0);
    closeEnd(1);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  int end(int i) const { return fds_[i]; }
  void closeEnd(int i) {
    if (fds_[i] >= 0) ::close(fds_[i]);
    fds_[i] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Reads the child's reply until it closes its end, the time runs out or the
// reply grows too long; false on time out or excess (`excess` tells which).
bool readReply(int fd, int seconds, std::size_t mostBytes, std::string& reply, bool& excess) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buffer[1 << 16];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    reply.append(buffer, static_cast<std::size_t>(n));
    if (reply.size() > mostBytes + 1) {
      excess = true;
      return false;
    }
  }
}

}  // namespace

std::string runIsolated(const std::string& what, const std::function<std::string()>& work, int seconds,
                        std::size_t mostBytes, std::size_t mostMemoryBytes) {
  Pipe pipe;
  if (!pipe.ok()) raiseError("%s: cannot start a reader process: %s", what.c_str(), std::strerror(errno));
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) raiseError("%s: cannot start a reader process: %s", what.c_str(), std::strerror(errno));
  if (child == 0) {
    dieWithParent(parent);
    limitMemory(mostMemoryBytes);
    pipe.closeEnd(0);
    runChild(pipe.end(1), work, mostMemoryBytes);
  }
  pipe.closeEnd(1);
  std::string reply;
  bool excess = false;
  const bool complete = readReply(pipe.end(0), seconds, mostBytes, reply, excess);
  if (!complete) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (excess) raiseError("%s: answered more than %zu bytes", what.c_str(), mostBytes);
  if (!complete) raiseError("%s: gave no answer within %d s", what.c_str(), seconds);
  if (WIFSIGNALED(status)) {
    raiseError("%s: crashed (signal %d: %s)", what.c_str(), WTERMSIG(status), ::strsignal(WTERMSIG(status)));
  }
  if (reply.empty() || (reply[0] != kAnswered && reply[0] != kRaised)) {
    raiseError("%s: the reader process ended without an answer", what.c_str());
  }
  if (reply[0] == kRaised) raiseError("%s: %s", what.c_str(), reply.c_str() + 1);
  return reply.substr(1);
}

}  // namespace quorel
