#pragma once
// MD5 of a byte string, as the shared thumbnail cache names its files by it.
#include <string>
#include <string_view>

namespace thumbs {

// 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

} // namespace thumbs
