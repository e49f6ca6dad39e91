/*
 * Finds file-name extensions and lowers text, both working on plain byte strings. The two
 * functions share no state, but the lowering depends on the locale in force when it is called.
 */
#include "SysUtils.h"

#include <cctype>
#include <climits>
#include <cwchar>
#include <cwctype>

std::string ExtractFileExt(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    // A dot in a folder name starts no extension: in "a.b/c" the dot is at 1 and the slash at 3,
    // so the result is empty.
    const std::size_t slash = fileName.rfind('/');
    if (slash != std::string::npos && slash > dot) {
        return {};
    }
    return fileName.substr(dot);
}

std::string AnsiLowerCase(const std::string& text) {
    std::string lowered;
    lowered.reserve(text.size());
    std::mbstate_t inState{};
    std::size_t pos = 0;
    while (pos < text.size()) {
        wchar_t wide = 0;
        const std::size_t used =
            std::mbrtowc(&wide, text.data() + pos, text.size() - pos, &inState);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            // Bytes that are not a character of the locale's encoding are
            // kept, lowered only when they are ASCII capitals.
            const unsigned char byte = static_cast<unsigned char>(text[pos]);
            lowered += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a')
                                                  : static_cast<char>(byte);
            // A failed conversion may leave the state unspecified or holding half a character, so
            // it is reset before the next byte is tried.
            inState = std::mbstate_t{};
            ++pos;
            continue;
        }
        // mbrtowc returns 0 for a null character, which still takes up one byte of the text.
        const std::size_t length = used == 0 ? 1 : used;
        char encoded[MB_LEN_MAX];
        std::mbstate_t outState{};
        const auto lower = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(wide)));
        const std::size_t written = std::wcrtomb(encoded, lower, &outState);
        // When the locale cannot encode the lower-case form, the original bytes stay.
        if (written == static_cast<std::size_t>(-1)) {
            lowered.append(text, pos, length);
        } else {
            lowered.append(encoded, written);
        }
        pos += length;
    }
    return lowered;
}
