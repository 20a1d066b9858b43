// Tokens, passwords and content hashes, all through libsodium: upload tokens
// and session ids are random 256-bit values that are stored only as hashes;
// passwords only as Argon2id hashes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quelbix::server {

// Initialises libsodium; false when it cannot be used.
bool secrets_ready();

// A new random token (256 bits), URL-safe base64 without padding.
std::string new_token();
// What is stored of a token: its BLAKE2b-256 hash in hex.
std::string token_hash(std::string_view token);

// Whether two tokens are the same, in a time that does not tell where they
// differ.
bool tokens_equal(std::string_view a, std::string_view b);

// Argon2id hash of `password` in libsodium's string form; none when memory
// for it could not be had.
std::optional<std::string> password_hash(std::string_view password);
bool password_matches(const std::string& hash, std::string_view password);
// Checks `password` against a hash no password matches, in the time a
// check of a real one takes: a login for a name that has no account costs
// what a wrong password costs, so that names cannot be told by the time.
void password_matches_nothing(std::string_view password);

// SHA-256 of `bytes` in lower-case hex: the name a stored file gets.
std::string content_hash(std::string_view bytes);

// The same over bytes given piece by piece (a large file read in parts).
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;
    void add(std::string_view bytes);
    std::string hex();  // once, at the end

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The SHA-256 of the file at `path`; none when it cannot be read.
std::optional<std::string> file_content_hash(const std::string& path);

}  // namespace quelbix::server
