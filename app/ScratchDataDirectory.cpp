// app/ScratchDataDirectory.cpp
#include "app/ScratchDataDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

// Makes a uniquely named directory under the system's temporary directory and removes it with all
// it holds when the object goes; if none could be made, the path stays empty and nothing is
// removed.
ScratchDataDirectory::ScratchDataDirectory(const std::string& label) {
    std::error_code error;
    const std::string pattern =
        (std::filesystem::temp_directory_path(error) / ("pullstar-" + label + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X characters, so it needs a writable copy that ends
    // in a zero byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data())) {
        path = name.data();
    }
}

ScratchDataDirectory::~ScratchDataDirectory() {
    std::error_code ignored;
    if (!path.empty()) {
        std::filesystem::remove_all(path, ignored);
    }
}
