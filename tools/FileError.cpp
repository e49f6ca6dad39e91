#include "FileError.h"

#include <system_error>

std::string WithReason(const std::string& text, int error) {
    if (error == 0) {
        return text;
    }
    // The category's message is strerror's text, obtained thread-safely.
    return text + " (" + std::generic_category().message(error) + ")";
}
