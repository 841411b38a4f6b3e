#pragma once

// Counts the allocations ICU makes: reading a language's resources, a
// calendar or a zone allocates, so a count that stays put across a call
// shows that the call made ICU read nothing. Counting has to start before
// ICU allocates anything in the process (a test's initTestCase).

#include <unicode/uclean.h>

#include <atomic>
#include <cstdlib>

namespace kestrin::test {

inline std::atomic<long> &icuAllocationCount() {
    static std::atomic<long> count{0};
    return count;
}

// Routes ICU's allocations through the count; the status ICU answers
// (U_INVALID_STATE_ERROR once ICU has allocated without it).
inline UErrorCode countIcuAllocations() {
    static const auto alloc = [](const void *, size_t size) -> void * {
        ++icuAllocationCount();
        return std::malloc(size);
    };
    static const auto realloc = [](const void *, void *memory, size_t size) -> void * {
        ++icuAllocationCount();
        return std::realloc(memory, size);
    };
    static const auto free = [](const void *, void *memory) { std::free(memory); };
    UErrorCode status = U_ZERO_ERROR;
    u_setMemoryFunctions(nullptr, +alloc, +realloc, +free, &status);
    return status;
}

} // namespace kestrin::test
