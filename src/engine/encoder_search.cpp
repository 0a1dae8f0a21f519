// Finding the encoder program among its places.
#include "engine/encoder_search.h"

#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"
#include "platform/platform.h"

namespace {

// The one name serves both as the folder searched and as the program's base name;
// platform::program_file_name turns it into the file name actually looked for.
constexpr const char* kEncoderName = "ffmpeg";

// The error_code overload turns a missing or unreadable path into false instead of an exception,
// so a bad place is simply skipped.
bool is_file(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(utf8_path(path), error);
}

}  // namespace

std::vector<std::string> encoder_places(const std::string& executable_folder) {
    const std::filesystem::path file = utf8_path(platform::program_file_name(kEncoderName));
    // This first place is a relative path, so it is resolved against the working directory.
    std::vector<std::string> places = {utf8_string(utf8_path(kEncoderName) / file)};
    if (!executable_folder.empty()) {
        const std::filesystem::path beside = utf8_path(executable_folder);
        places.push_back(utf8_string(beside / kEncoderName / file));
        places.push_back(utf8_string(beside / file));
    }
    return places;
}

std::string encoder_program() {
    // The first place that is a regular file wins; otherwise the bare name is returned and left to
    // the PATH search made when the process starts.
    for (const std::string& place : encoder_places(platform::executable_folder()))
        if (is_file(place)) return place;
    return kEncoderName;
}

std::string encoder_search_text() {
    const std::vector<std::string> places = encoder_places(platform::executable_folder());
    std::string text = "Looked at ";
    for (std::size_t i = 0; i < places.size(); ++i)
        text += (i == 0 ? "'" : i + 1 == places.size() ? " and '" : ", '") + places[i] + "'";
    return text + ", then on PATH";
}
