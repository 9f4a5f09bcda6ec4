#include <OxGui/ErrorMessage.h>

#include <climits>
#include <cstring>

namespace OxGui {

std::string windowsErrorMessage(uint32_t code)
{
    // strerrordesc_np, unlike strerror, neither formats unknown numbers itself (signed) nor
    // shares a buffer between threads.
    if (code <= uint32_t(INT_MAX)) {
        if (const char* text = strerrordesc_np(int(code)))
            return text;
    }
    return "Unknown error " + std::to_string(code);
}

} // namespace OxGui
