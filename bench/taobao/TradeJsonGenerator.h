#pragma once

#include <cstdint>
#include <string>

namespace kx::bench {

// Realistic "taobao.trades.sold.get" replies: every trade key with values of
// the platform's shapes (12-digit ids, money as text, Chinese names and
// addresses, date-times in the platform form, some texts empty), each trade
// with 1-3 orders carrying every order key. The same seed gives the same text.
std::string GenerateTradesReply(int trades, uint32_t seed = 1);

} // namespace kx::bench
