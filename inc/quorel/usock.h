#pragma once
// USock: the byte stream of bio.h over a TCP connection (IPv4), as server
// or client. Calls block until all bytes moved. Nothing in it reconnects.
// Diagnostics go to diag(): a value right-aligned in 15 columns, then its
// label.
//
// Failures: "read error" / "write error" (peer closed, socket error, len < 0
// on a connected stream); "bind error" / "listen error" from the server
// constructor, after the socket is closed. A closed peer never raises
// SIGPIPE. Reads and writes on an unconnected stream do nothing.

#include <cstdint>

#include "quorel/bio.h"

namespace quorel {

// A connection taken from a listening USock, to be wrapped by a new USock.
struct AcceptedSocket {
  int fd = -1;
};

class USock : public BIO {
 public:
  // Wraps an accepted connection (owned); prints "<fd> m_Sock".
  explicit USock(AcceptedSocket accepted);
  // Server: listens (backlog 1) on port of bindAddress, a dotted IPv4 text,
  // or of every local address when null. Port 0 takes a free port; port()
  // tells which.
  explicit USock(uint16_t port, const char* bindAddress = nullptr);
  // Client: connects to host (null: the local machine; a dotted IPv4 address
  // as it is; any other text resolved by name). Not resolved or refused: the
  // stream stays unconnected (message on standard error).
  USock(const char* host, uint16_t port);
  ~USock() override;
  USock(const USock&) = delete;
  USock& operator=(const USock&) = delete;

  // Blocks for one incoming connection; prints "accept income". An error
  // gives fd -1.
  AcceptedSocket accept();

  void read(char* buf, int len) override;
  void write(const char* buf, int len) override;
  // As read / write, but: len on success, -1 on a closed peer or an error,
  // 0 when not connected.
  int recvAll(char* buf, int len);
  int sendAll(const char* buf, int len);
  // Sends the int32 byte count 2 * n (host byte order), then the n values;
  // stops quietly on a failed send. Not connected: nothing.
  void sendShorts(const uint16_t* values, int n);
  // Null or empty text: 0. len = length + 1; len >= 256 or not connected:
  // returns len, sends nothing. Else sends int32 len and the text with its
  // zero and returns the byte count of that last send (-1 on failure).
  int sendString(const char* text);

  bool connected() const { return connected_; }
  // The local port of the socket (a listening server's port), 0 when none.
  uint16_t port() const;

 private:
  int socket_ = -1;
  bool ownsSocket_ = false;
  bool connected_ = false;
};

}  // namespace quorel
