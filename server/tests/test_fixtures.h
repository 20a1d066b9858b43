// What the league server's tests share: a free loopback port for a server
// process to listen on, and a built hotlap submission as the bytes an
// upload sends.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "league_round.h"

namespace quelbix::server {

// A port of 127.0.0.1 nothing listens on at the moment it is asked.
inline int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A hotlap of the shipped round's kind by car `car_id` (its driver's name
// is the standard field's).
inline std::string built_hotlap(int car_id, uint32_t lap_ms = 71299, uint16_t power_units = 16020) {
    builder::HotlapSubmission s;
    s.file = "lap.hlf";
    s.car_id = car_id;
    s.lap_ms = lap_ms;
    s.power_units = power_units;
    const std::vector<uint8_t> bytes = builder::hotlap_submission_file(s);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace quelbix::server
