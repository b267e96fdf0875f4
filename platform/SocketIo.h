// Reading and writing whole messages on a local stream socket before a
// deadline, without SIGPIPE, and the framing our sockets share: a 4-byte
// little-endian length, then that many bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tev {

using SocketClock = std::chrono::steady_clock;

bool ReadExactly(int fd, char* out, std::size_t n, SocketClock::time_point deadline);
bool WriteExactly(int fd, std::string_view bytes, SocketClock::time_point deadline);
// Connects to the socket at `path`; -1 when nothing listens there.
int ConnectLocal(const std::string& path);
// A listening socket at `path` (mode 0600), replacing a file of that name;
// -1 on failure.
int ListenLocal(const std::string& path);
// The peer runs as this process's user.
bool PeerIsSameUser(int fd);

std::string EncodeFrame(std::string_view payload);
// The length a frame's first four bytes announce.
std::uint32_t FrameLength(const char* head);
enum class FrameStatus { Complete, Incomplete, TooLong };
// Reads one frame from the start of `bytes`; `payload` is set when
// complete. Frames longer than `limit` are refused.
FrameStatus DecodeFrame(std::string_view bytes, std::string& payload, std::size_t limit);
// Reads one frame from the socket; false on a time-out, a closed peer or a
// frame longer than `limit`.
bool ReadFrame(int fd, std::string& payload, std::size_t limit, SocketClock::time_point deadline);

}  // namespace tev
