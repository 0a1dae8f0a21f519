// Reading a layer's description file, line by line.
#include "demo/layer_description.h"

#include <sstream>

#include "assets/asset_path.h"
#include "assets/text_reader.h"
#include "base/whole_file.h"

namespace {

// The position of a name in this table is the sampler index that sampler_by_name returns, so the
// order is that of the shared sampler indices, and sampler_list prints it in the same order.
const char* const kSamplerNames[kSamplerCount] = {"nearest_clamp", "nearest",     "nearest_mipmap",
                                                  "linear",        "linear_mipmap", "anisotropic",
                                                  "anisotropic_mirrored"};

// Everything from the first '#' on is cut before splitting on whitespace (with no '#', find gives
// npos and the whole line is kept), so a blank or comment-only line yields no words and the reader
// skips it.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream stream(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Rebuilds the line for a message with single spaces, so "cull  back   x" is quoted as "cull back
// x", and passes it through printable_token.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return printable_token(text);
}

// Every accepted name, comma separated, so a message about a bad sampler lists all the words that
// would have worked.
std::string sampler_list() {
    std::string list;
    for (const char* name : kSamplerNames) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

// Reads one line into description; empty, or what is wrong with it.
std::string read_setting(const std::vector<std::string>& words, int line, LayerDescription& description) {
    // words is never empty here, because read_layer_description skips lines without words.
    const std::string& setting = words[0];
    const auto fallback = [](const std::string& uniform) { return "; '" + uniform + "' shows the fallback picture."; };
    const auto no_sampler = [&](const std::string& name) {
        return "no sampler '" + printable_token(name) + "' (" + sampler_list() + ")";
    };
    if (setting == "sampler") {
        // The line is recorded even when the setting turns out bad.
        description.sampler_line = line;
        description.sampler = words.size() == 2 ? sampler_by_name(words[1]) : -1;
        if (description.sampler >= 0) return {};
        // A bad sampler line still leaves a usable sampler, anisotropic, and marks the layer's own
        // picture as the fallback picture.
        description.sampler = anisotropic;
        description.own_fallback = true;
        if (words.size() != 2) return "expected 'sampler SAMPLER', found '" + joined(words) + "'" + fallback("image");
        return no_sampler(words[1]) + fallback("image");
    }
    if (setting == "picture") {
        // With no second word there is no uniform to give a fallback picture to, so this is the
        // only picture line that adds nothing.
        if (words.size() < 2) return "expected 'picture UNIFORM FILE [SAMPLER]', found 'picture'; the line is left out.";
        // The uniform keeps the raw word; the printable form is only for messages.
        DescribedPicture picture{words[1], {}, anisotropic, line};
        const std::string& uniform = printable_token(words[1]);
        std::string problem;
        // Three words give a picture with the default anisotropic sampler and four add a sampler.
        // Any other count keeps the file empty, so "picture detail" still adds uniform detail,
        // showing the fallback picture.
        if (words.size() < 3 || words.size() > 4) {
            problem = "expected 'picture UNIFORM FILE [SAMPLER]', found '" + joined(words) + "'" + fallback(uniform);
        } else if (words.size() == 4 && sampler_by_name(words[3]) < 0) {
            problem = no_sampler(words[3]) + fallback(uniform);
        } else {
            picture.file = words[2];
            if (words.size() == 4) picture.sampler = sampler_by_name(words[3]);
        }
        // The picture is added even when its line is bad, so the shader's uniform still gets a
        // picture.
        description.pictures.push_back(picture);
        return problem;
    }
    if (setting == "bloom") {
        if (words.size() != 1) return "expected 'bloom' alone, found '" + joined(words) + "'; the line is left out.";
        description.bloom = true;
        return {};
    }
    if (setting == "cull") {
        if (words.size() != 2 || (words[1] != "none" && words[1] != "back"))
            return "expected 'cull none' or 'cull back', found '" + joined(words) + "'; the line is left out.";
        // Only "back" turns culling on; without a cull line the default stays true.
        description.cull = words[1] == "back";
        return {};
    }
    return "no setting '" + printable_token(setting) + "' (sampler, picture, bloom, cull); the line is left out.";
}

}  // namespace

// The comparison is exact, so "Linear" gives -1 while "linear" gives 3.
int sampler_by_name(const std::string& name) {
    for (int i = 0; i < kSamplerCount; ++i)
        if (name == kSamplerNames[i]) return i;
    return -1;
}

std::string layer_description_file(const std::string& path) { return path + ".layer"; }

LayerDescription read_layer_description(const std::string& file, std::vector<std::string>& problems) {
    LayerDescription description;
    std::string text, why;
    if (!read_whole_file(asset_path(file), text, why)) {
        // A layer without a description is a plain one; one that cannot be read is named.
        if (why != kNoSuchFile) problems.push_back("Layer description '" + file + "': " + why);
        return description;
    }
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank and comment lines are counted too, so the line numbers in messages match the file
        // as an editor shows it.
        ++number;
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        // Settings apply in file order: a later sampler, cull or bloom line overwrites an earlier
        // one, while picture lines add up.
        if (const std::string problem = read_setting(words, number, description); !problem.empty())
            problems.push_back("Layer description '" + file + "' line " + std::to_string(number) + ": " + problem);
    }
    return description;
}
