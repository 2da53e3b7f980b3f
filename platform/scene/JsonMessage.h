// platform/scene/JsonMessage.h — the JSON library's error messages as a person reads them.
#pragma once
#include <string>

namespace JsonMessage {

// The message without the library's own code in front of it ("[json.exception.parse_error.101] "),
// which tells a person who wrote the file nothing; any other message as it is.
std::string Readable(const std::string& what);

} // namespace JsonMessage
