/*
 * Wraps libsodium for the league's secrets: random URL-safe tokens and their BLAKE2b hashes,
 * comparison whose time does not depend on the content, Argon2id password hashes, and SHA-256
 * content hashes made in one call or streamed. secrets_ready, which runs sodium_init, must succeed
 * before the rest is used. The local hex helper turns each digest into lower-case text.
 * ContentHasher keeps the SHA-256 state behind a pointer, so its header needs no libsodium types.
 * file_content_hash streams a file through it in 64 KiB pieces.
 */
#include "league/secrets.h"

#include <sodium.h>

#include <array>
#include <fstream>
#include <vector>

namespace quelbix::server {
namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex writes two characters per byte plus a closing NUL, hence the extra byte,
    // which pop_back then removes: 32 bytes give 65 characters, then 64.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

}  // namespace

bool secrets_ready() { return sodium_init() >= 0; }

std::string new_token() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // For 32 bytes without padding, ENCODED_LEN gives 44: 43 characters plus the NUL.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
    // Cutting at the NUL leaves just the encoded characters.
    out.resize(out.find('\0'));
    return out;
}

std::string token_hash(std::string_view token) {
    std::array<unsigned char, crypto_generichash_BYTES> out{};
    // No key is used, so the same token always yields the same hash and a stored hash can be found
    // from a presented token.
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(out.data(), out.size());
}

bool tokens_equal(std::string_view a, std::string_view b) {
    // sodium_memcmp needs equal lengths, so lengths are compared first, and that comparison's time
    // does depend on them. Two empty strings count as equal without calling it.
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

std::optional<std::string> password_hash(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    // This uses the interactive cost limits; a nonzero return becomes no hash.
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
}

bool password_matches(const std::string& hash, std::string_view password) {
    // Returns false for a wrong password and also for a hash string libsodium cannot read.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void password_matches_nothing(std::string_view password) {
    // Made once, with the parameters every account's hash has.
    static const std::optional<std::string> nobody = password_hash(new_token());
    // The result is thrown away, since only the time spent matters.
    if (nobody) (void)password_matches(*nobody, password);
}

std::string content_hash(std::string_view bytes) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> out{};
    crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hex(out.data(), out.size());
}

struct ContentHasher::State {
    crypto_hash_sha256_state sha;
};

// The state is ready once constructed; add can then be called any number of times.
ContentHasher::ContentHasher() : state_(std::make_unique<State>()) { crypto_hash_sha256_init(&state_->sha); }

ContentHasher::~ContentHasher() = default;

void ContentHasher::add(std::string_view bytes) {
    crypto_hash_sha256_update(&state_->sha, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string ContentHasher::hex() {
    std::array<unsigned char, crypto_hash_sha256_BYTES> out{};
    // Finalising ends the SHA-256 state, which is why hex may be called only once, after the last
    // add.
    crypto_hash_sha256_final(&state_->sha, out.data());
    return quelbix::server::hex(out.data(), out.size());
}

std::optional<std::string> file_content_hash(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    ContentHasher hasher;
    std::vector<char> buffer(1 << 16);
    // A short last read sets eof and fail, but gcount still counts its bytes, so the final partial
    // piece is hashed before the loop stops. An empty file gives the hash of no bytes.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hasher.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    // bad() marks a real read error, unlike the eof and fail flags that every finished read leaves
    // set.
    if (in.bad()) return std::nullopt;
    return hasher.hex();
}

}  // namespace quelbix::server
