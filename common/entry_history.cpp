// The part of the history ring that does not depend on its slot size.
#include "entry_history.h"

#include "utf8.h"

int32_t history_copy(char* slot, std::size_t size, std::string_view text) {
    if (size == 0) return 0;
    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    const std::size_t n = utf8_safe_cut(bytes, size - 1);
    std::memcpy(slot, text.data(), n);
    slot[n] = '\0';
    return static_cast<int32_t>(n);
}
