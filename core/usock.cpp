/*
 * Wraps a blocking IPv4 TCP socket in USock. One constructor listens on a port, one connects to a
 * host, and one adopts a socket from accept. read and write loop until every byte has moved and
 * raise on failure. sendShorts and sendString put a 32-bit byte count, in host byte order, before
 * the payload. A failed connect leaves an unconnected object, whose sends and receives return 0
 * rather than raising.
 */
#include "quorel/usock.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>

#include "quorel/diag.h"
#include "quorel/error.h"

namespace quorel {

namespace {

// Socket traces are flushed at once: a blocking call may follow them.
void trace(const char* text) { traceLabel(text) << std::flush; }
void trace(int value, const char* label) { traceCount(value, label) << std::flush; }

sockaddr_in ipv4Address(in_addr_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  // The port is converted to network order here; address must already be in network order.
  a.sin_port = htons(port);
  return a;
}

// Resolves host to an IPv4 address: null is the local machine, a dotted
// address is taken as it is, other text is looked up by name.
bool resolve(const char* host, in_addr& out) {
  if (host == nullptr) {
    out.s_addr = htonl(INADDR_LOOPBACK);
    return true;
  }
  // A dotted address skips the name lookup.
  if (::inet_pton(AF_INET, host, &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    std::fputs("!phostent error\n", stderr);
    return false;
  }
  out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  // The bytes are read in memory order of the network-order address, so they print as the dotted
  // quad.
  const auto* b = reinterpret_cast<const unsigned char*>(&out.s_addr);
  char line[512];
  std::snprintf(line, sizeof line, "Your Server is %s %d.%d.%d.%d\n",
                found->ai_canonname != nullptr ? found->ai_canonname : host, b[0], b[1], b[2], b[3]);
  diag() << line << std::flush;
  ::freeaddrinfo(found);
  return true;
}

}  // namespace

// A negative accepted descriptor leaves the object unconnected.
USock::USock(AcceptedSocket accepted) : socket_(accepted.fd), ownsSocket_(true), connected_(accepted.fd >= 0) {
  trace(socket_, " m_Sock");
}

USock::USock(uint16_t port, const char* bindAddress) {
  // Without bindAddress, the socket listens on every interface; port 0 lets the system pick a
  // port, which port() then reports.
  in_addr address{htonl(INADDR_ANY)};
  if (bindAddress != nullptr && ::inet_pton(AF_INET, bindAddress, &address) != 1) {
    trace("bind error");
    raiseError("bind error");
  }
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  const sockaddr_in local = ipv4Address(address.s_addr, port);
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    if (socket_ >= 0) ::close(socket_);
    trace("bind error");
    raiseError("bind error");
  }
  // Backlog of one pending connection.
  if (::listen(socket_, 1) != 0) {
    ::close(socket_);
    trace("listen error");
    raiseError("listen error");
  }
  ownsSocket_ = true;
  connected_ = true;
}

USock::USock(const char* host, uint16_t port) {
  in_addr address{};
  // A failed lookup or socket call returns before connected_ is set, so later transfers do
  // nothing.
  if (!resolve(host, address)) return;
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return;
  ownsSocket_ = true;
  const sockaddr_in remote = ipv4Address(address.s_addr, port);
  const int result = ::connect(socket_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
  trace(result, " res");
  if (result != 0) {
    std::fputs("Connect Error\n", stderr);
    ::close(socket_);
    // Clearing the socket and its ownership keeps the destructor from closing the descriptor
    // again.
    socket_ = -1;
    ownsSocket_ = false;
    return;
  }
  connected_ = true;
}

USock::~USock() {
  trace("go close socket");
  trace(socket_, " m_Sock");
  if (ownsSocket_ && socket_ >= 0) ::close(socket_);
}

AcceptedSocket USock::accept() {
  // Blocks until a peer connects; on failure the result holds -1.
  const int fd = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
  trace("accept income");
  return AcceptedSocket{fd};
}

uint16_t USock::port() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // Gives 0 when there is no socket or its name cannot be read.
  if (socket_ < 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

int USock::recvAll(char* buf, int len) {
  // When unconnected, this gives 0 and no error; a negative length gives -1.
  if (!connected_) return 0;
  if (len < 0) return -1;
  for (int done = 0; done < len;) {
    const ssize_t n = ::recv(socket_, buf + done, static_cast<std::size_t>(len - done), 0);
    // A closed peer (0 bytes) fails like an error, so a partial transfer gives -1 and not the
    // count received so far.
    if (n <= 0) return -1;
    done += static_cast<int>(n);
  }
  return len;
}

int USock::sendAll(const char* buf, int len) {
  if (!connected_) return 0;
  if (len < 0) return -1;
  for (int done = 0; done < len;) {
    // MSG_NOSIGNAL: a closed peer is an error result, not a SIGPIPE.
    const ssize_t n = ::send(socket_, buf + done, static_cast<std::size_t>(len - done), MSG_NOSIGNAL);
    if (n <= 0) return -1;
    done += static_cast<int>(n);
  }
  return len;
}

void USock::read(char* buf, int len) {
  if (recvAll(buf, len) < 0) raiseError("read error");
}

void USock::write(const char* buf, int len) {
  if (sendAll(buf, len) < 0) raiseError("write error");
}

void USock::sendShorts(const uint16_t* values, int n) {
  if (!connected_ || n < 0) return;
  // For example, 3 shorts send the count 6 and then 6 bytes.
  const int32_t bytes = 2 * n;
  // The payload is not sent when the count could not be sent.
  if (sendAll(reinterpret_cast<const char*>(&bytes), sizeof bytes) <= 0) return;
  sendAll(reinterpret_cast<const char*>(values), bytes);
}

int USock::sendString(const char* text) {
  // A null or empty string sends nothing.
  if (text == nullptr || *text == '\0') return 0;
  const auto length = std::strlen(text) + 1;
  // The length counts the NUL; a text of 255 characters or more is not sent, but its length is
  // still returned.
  if (length >= 256 || !connected_) return static_cast<int>(length);
  const auto len = static_cast<int32_t>(length);
  if (sendAll(reinterpret_cast<const char*>(&len), sizeof len) < 0) return -1;
  return sendAll(text, len);
}

}  // namespace quorel
