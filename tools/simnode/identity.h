// Who the simulated node is: the names it shows in its session text and in
// the monitor frames it makes up.
#pragma once

#include <string_view>

inline constexpr std::string_view node_alias = "SIMNOD";
inline constexpr std::string_view node_call = "Q0SIM-2";
// The node's prompt line; also ends a PORTS listing.
inline constexpr std::string_view node_prompt = "SIMNOD:Q0SIM-2}";
// The program tag that ends a client's login line.
inline constexpr std::string_view program_tag = "ZAVDorlink";
