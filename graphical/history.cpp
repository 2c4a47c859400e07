// The entry's history: a ring of 100 fixed slots and a browsing position.
#include "history.h"

#include "display_text.h"

#include <cstring>

namespace {

struct slot {
    char text[HistoryLineSize];
    int len;
};

slot Lines[HistoryLines];
int Head;     // the slot written next
int Count;    // lines stored
int Pos = -1; // -1 not browsing, 0 the newest line, Count - 1 the oldest
slot Kept;    // the entry's text when browsing began

void store(slot& s, std::string_view text) {
    auto bytes = std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::size_t n = utf8_safe_cut(bytes, HistoryLineSize - 1);
    std::memcpy(s.text, text.data(), n);
    s.len = static_cast<int>(n);
}

std::string_view at(int pos) {
    const slot& s = Lines[(Head - 1 - pos + HistoryLines) % HistoryLines];
    return {s.text, static_cast<std::size_t>(s.len)};
}

} // namespace

void history_add(std::string_view line) {
    Pos = -1;
    if (line.empty()) return;
    store(Lines[Head], line);
    Head = (Head + 1) % HistoryLines;
    if (Count < HistoryLines) ++Count;
}

bool history_up(std::string_view current, std::string_view& shown) {
    if (Count == 0) return false;
    if (Pos == -1) {
        store(Kept, current);
        Pos = 0;
    } else if (Pos < Count - 1) {
        ++Pos;
    }
    shown = at(Pos);
    return true;
}

bool history_down(std::string_view& shown) {
    if (Pos == -1) return false;
    --Pos;
    shown = Pos == -1 ? std::string_view(Kept.text, static_cast<std::size_t>(Kept.len)) : at(Pos);
    return true;
}

int history_count() {
    return Count;
}

void history_reset() {
    Head = Count = 0;
    Pos = -1;
    Kept.len = 0;
}
