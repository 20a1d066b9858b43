// LZ expansion of arbitrary bytes: both passes must agree and stay inside
// their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "container/lz_expand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t count = quelbix::lz_expand(data, nullptr, static_cast<int64_t>(size));
    std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(count) + 1]);
    if (quelbix::lz_expand(data, out.get(), static_cast<int64_t>(size)) != count) std::abort();
    return 0;
}
