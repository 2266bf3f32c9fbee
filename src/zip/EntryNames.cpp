#include "EntryNames.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace boxlet {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

std::optional<std::string> gbkToUtf8(std::string_view gbk)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // A GBK character is at most two bytes and becomes at most three in UTF-8.
    std::vector<char> out(gbk.size() * 2 + 4);
    std::vector<char> in(gbk.begin(), gbk.end());
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0)
        return std::nullopt;
    return std::string(out.data(), out.size() - outLeft);
}

std::optional<std::string> entryName(zip_t* archive, zip_uint64_t index)
{
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr)
        return std::nullopt;
    if (isAscii(raw))
        return std::string(raw);
    // libzip returns a name flagged as UTF-8 unchanged under the strict rule
    // and converts every unflagged one from CP437, so a difference means the
    // flag is missing.
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (strict == nullptr)
        return std::nullopt;
    if (std::strcmp(raw, strict) == 0)
        return std::string(raw);
    // Info-ZIP on Linux and the macOS archiver write UTF-8 names without the
    // flag. GBK text is almost never well-formed UTF-8 (its common lead bytes
    // are UTF-8 continuation bytes), so a name that is well-formed UTF-8 is
    // taken as such and only the rest is read as GBK.
    if (isUtf8(raw))
        return std::string(raw);
    if (auto converted = gbkToUtf8(raw))
        return converted;
    // Not GBK either: the CP437 reading at least gives valid UTF-8.
    return std::string(strict);
}

std::string safeBaseName(std::string_view name)
{
    if (name.empty() || isSeparator(name.front()) || isSeparator(name.back()))
        return {};
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return {};
    std::string_view segment;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        segment = name.substr(start, end - start);
        if (segment == "..")
            return {};
        start = end + 1;
    }
    if (segment.empty() || segment == ".")
        return {};
    return std::string(segment);
}

std::string_view fileNameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace boxlet
