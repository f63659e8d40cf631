/*
 * Tests the socket wrapper over loopback. A fixture binds a server to a free port, connects a
 * client and accepts the server's side, and the tests pass bytes, length-prefixed strings and
 * arrays of shorts between them. Failures surface as thrown `const char*` messages, or as -1 from
 * `recvAll` and `sendAll`. `DiagRedirect` captures the diagnostic log in a string stream so that
 * logged lines can be checked.
 */
#include "quorel/usock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "quorel/diag.h"
#include "support/thrown.h"

namespace quorel {

namespace {

// A server on a free loopback port with one client connected to it and the
// server's side of that connection.
class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port; `port()` then reports the one assigned, hence the
    // check against 0.
    server_ = std::make_unique<USock>(0, "127.0.0.1");
    ASSERT_NE(server_->port(), 0);
    client_ = std::make_unique<USock>("127.0.0.1", server_->port());
    ASSERT_TRUE(client_->connected());
    peer_ = std::make_unique<USock>(server_->accept());
    ASSERT_TRUE(peer_->connected());
  }

  std::ostringstream diagnostics_;
  // Declared after `diagnostics_` and before the sockets: members are destroyed in reverse order,
  // so the sockets close while the redirect still captures, and the stream outlives the redirect.
  DiagRedirect redirect_{diagnostics_};
  std::unique_ptr<USock> server_, client_, peer_;
};

TEST_F(Loopback, BytesArriveBothWays) {
  client_->write("hello", 5);
  char buf[6] = {};
  peer_->read(buf, 5);
  EXPECT_STREQ(buf, "hello");
  peer_->write("back", 4);
  EXPECT_EQ(client_->recvAll(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "back");
  // Accepting a connection logs this line into the captured stream.
  EXPECT_NE(diagnostics_.str().find("  accept income \"accept income\"\n"), std::string::npos);
}

TEST_F(Loopback, SendStringSendsCountAndTextWithZero) {
  // A 4-byte count, then the text with its terminating zero: "abc" gives a count of 4 and 8 bytes
  // in all.
  EXPECT_EQ(client_->sendString("abc"), 4);
  char buf[8] = {};
  peer_->read(buf, 8);
  int32_t count = 0;
  std::memcpy(&count, buf, 4);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(buf + 4, 4), std::string("abc\0", 4));

  // 255 characters plus the zero make 256; the length is returned, but nothing goes out.
  EXPECT_EQ(client_->sendString(std::string(255, 'a').c_str()), 256) << "too long: nothing sent";
  EXPECT_EQ(client_->sendString(""), 0);
  client_->write("z", 1);
  peer_->read(buf, 1);
  EXPECT_EQ(buf[0], 'z') << "the refused strings must not have sent anything";
}

TEST_F(Loopback, SendShortsSendsByteCountThenValues) {
  const uint16_t values[3] = {1, 0x1234, 0xffff};
  client_->sendShorts(values, 3);
  char buf[10];
  peer_->read(buf, 10);
  int32_t count = 0;
  uint16_t back[3];
  std::memcpy(&count, buf, 4);
  std::memcpy(back, buf + 4, 6);
  // The count is in bytes: 3 shorts give 6, and 10 bytes arrive in all.
  EXPECT_EQ(count, 6);
  EXPECT_EQ(back[1], 0x1234);
  EXPECT_EQ(back[2], 0xffff);
}

TEST_F(Loopback, ClosedPeerRaisesWithoutSignal) {
  peer_.reset();
  char buf[4];
  EXPECT_EQ(thrown([&] { client_->read(buf, 4); }), "read error");
  EXPECT_EQ(client_->recvAll(buf, 4), -1);
  // The first sends may still be buffered; a later one must fail, as an
  // error and not as SIGPIPE (which would end the test process).
  const std::string block(65536, 'x');
  std::string message;
  // Up to 100 blocks of 64 KiB, stopping at the first throw, so the kernel's send buffer fills and
  // a write fails.
  for (int i = 0; i < 100 && message.empty(); ++i) {
    try {
      client_->write(block.data(), static_cast<int>(block.size()));
    } catch (const char* m) {
      message = m;
    }
  }
  EXPECT_EQ(message, "write error");
  EXPECT_EQ(client_->sendAll("x", 1), -1);
}

TEST_F(Loopback, NegativeLengthRaises) {
  char buf[1];
  EXPECT_EQ(thrown([&] { client_->read(buf, -1); }), "read error");
  EXPECT_EQ(thrown([&] { client_->write(buf, -1); }), "write error");
}

TEST(USock, UnconnectedStreamDoesNothing) {
  std::ostringstream diagnostics;
  DiagRedirect redirect(diagnostics);
  uint16_t freePort = 0;
  {
    // Binds a free port and closes at the end of the block, so the connect below finds no
    // listener.
    USock probe(0, "127.0.0.1");
    freePort = probe.port();
  }
  USock client("127.0.0.1", freePort);  // nobody listens there any more
  ASSERT_FALSE(client.connected());
  char buf[4] = {'a', 'b', 'c', 'd'};
  client.read(buf, 4);
  client.write(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(client.recvAll(buf, 4), 0);
  EXPECT_EQ(client.sendAll(buf, 4), 0);
  // Unconnected, the call still reports the length with the zero but sends nothing.
  EXPECT_EQ(client.sendString("abc"), 4);
}

TEST(USock, BindErrors) {
  std::ostringstream diagnostics;
  DiagRedirect redirect(diagnostics);
  USock first(0, "127.0.0.1");
  EXPECT_EQ(thrown([&] { USock second(first.port(), "127.0.0.1"); }), "bind error");
  EXPECT_EQ(thrown([] { USock bad(0, "not an address"); }), "bind error");
  EXPECT_NE(diagnostics.str().find("     bind error \"bind error\"\n"), std::string::npos);
}

}  // namespace

}  // namespace quorel
