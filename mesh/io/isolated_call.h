#pragma once
// Runs a parse of outside data in a child process, so that a fault inside
// a library we cannot harden (an assertion that aborts, a stray write, a
// loop without end) ends the child, not the program, and comes back as a
// message.
//
// The child is a fork of this process: it runs `work` on a copy of the
// memory and sends back the bytes `work` returns (or the message it
// raises), then ends with _exit, running no destructors or exit handlers.
// The caller treats the bytes as untrusted again. The child dies with the
// process that started it (killed with it, never left running), and its
// address space may grow by at most a given number of bytes past the copy.

#include <cstddef>
#include <functional>
#include <string>

namespace quorel {

// What a reader process may map beyond its copy of the parent by default.
inline constexpr std::size_t kReaderMemoryBytes = std::size_t{4} << 30;

// The bytes `work` returned in the child. Raises, with `what` naming the
// job ("<what>: <message>"): the message `work` raised as a C string;
// "crashed (signal <n>: <name>)" when the child ended by a signal; "gave
// no answer within <s> s" when it ran longer (it is killed);
// "answered more than <n> bytes" past `mostBytes`; "needs more than its
// <m> MiB of memory" when an allocation past `mostMemoryBytes` failed (an
// abort on it reads as a crash); "cannot start a reader process:
// <strerror>" when no child could be made.
std::string runIsolated(const std::string& what, const std::function<std::string()>& work, int seconds,
                        std::size_t mostBytes, std::size_t mostMemoryBytes = kReaderMemoryBytes);

}  // namespace quorel
