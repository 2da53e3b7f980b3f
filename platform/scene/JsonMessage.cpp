// platform/scene/JsonMessage.cpp
#include "platform/scene/JsonMessage.h"

namespace JsonMessage {

// Cuts after the "] " at the first space, so brackets later in the message stay in it.
std::string Readable(const std::string& what) {
    const std::size_t end = what.rfind("] ", what.find(' '));
    return what.rfind("[json.exception.", 0) == 0 && end != std::string::npos ? what.substr(end + 2) : what;
}

} // namespace JsonMessage
