// Inserting included shader files and naming them in compiler logs.
#include "graph/shader_include.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

namespace {

constexpr const char* kShaderFolder = "assets/shaders/";
// Included file k counts its lines from k * kLineBand + 1: some compilers
// (Mesa for some errors) report source string 0 whatever #line said, but
// never lose the line number.
constexpr std::size_t kLineBand = 100000;

std::string line_directive(std::size_t line, std::size_t number) {
    return "#line " + std::to_string(number * kLineBand + line) + " " + std::to_string(number) + "\n";
}

struct Insertion {
    const ShaderFileReader& read;
    std::vector<std::string>& files;
    std::vector<std::string> open;  // the files being inserted, outermost first
    std::string error;
};

// The quoted name of an include line; "" when the line is no include, and
// ok false when it is one without a quoted name.
std::string include_name(const std::string& line, bool& is_include, bool& ok) {
    std::size_t at = line.find_first_not_of(" \t");
    is_include = false;
    ok = true;
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    is_include = true;
    const std::size_t open = line.find('"', at + 7);
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    ok = close != std::string::npos && close > open + 1;
    return ok ? line.substr(open + 1, close - open - 1) : std::string();
}

// Names that would leave assets/shaders: absolute, drive-lettered, "\" or "..".
bool leaves_folder(const std::string& name) {
    if (name.front() == '/' || name.find(':') != std::string::npos || name.find('\\') != std::string::npos) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        if (name.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0) return true;
        if (slash == std::string::npos) return false;
        start = slash + 1;
    }
}

// True for "#else", "#elif ..." and "#endif": after them a stage may read
// lines again that it skipped before.
bool ends_block(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos) return false;
    return line.compare(at, 4, "else") == 0 || line.compare(at, 4, "elif") == 0 || line.compare(at, 5, "endif") == 0;
}

std::size_t file_number(std::vector<std::string>& files, const std::string& file) {
    const auto found = std::find(files.begin(), files.end(), file);
    if (found != files.end()) return static_cast<std::size_t>(found - files.begin());
    files.push_back(file);
    return files.size() - 1;
}

// Appends text (the file numbered number) to out with its includes in place.
bool insert(Insertion& state, const std::string& path, std::size_t number, const std::string& text, std::string& out) {
    state.open.push_back(path);
    std::size_t line_number = 0;
    bool included_before = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        bool is_include = false, ok = true;
        const std::string name = include_name(line, is_include, ok);
        if (!is_include) {
            out += line;
            out += '\n';
            // A stage that skips the block holding an include skips the
            // #line after it too, and would count the included lines as
            // this file's: the numbering is said again where a block ends.
            if (included_before && ends_block(line)) out += line_directive(line_number + 1, number);
            continue;
        }
        const std::string where = "'" + path + "' line " + std::to_string(line_number) + ": ";
        if (!ok) {
            state.error = where + "expected #include \"NAME.glsl\".";
            return false;
        }
        const std::string file = kShaderFolder + name;
        if (leaves_folder(name)) {
            state.error = where + "cannot include '" + name + "': included files lie in assets/shaders.";
            return false;
        }
        if (std::find(state.open.begin(), state.open.end(), file) != state.open.end()) {
            state.error = where + "cannot include '" + file + "': it is already being included (a cycle).";
            return false;
        }
        // Numbered before it is read, so that making a missing file rebuilds the shader.
        const std::size_t included_number = file_number(state.files, file);
        std::string included, why;
        if (!state.read(file, included, why)) {
            state.error = where + "cannot include '" + file + "': " + why + ".";
            return false;
        }
        out += line_directive(1, included_number);
        if (!insert(state, file, included_number, included, out)) return false;
        out += line_directive(line_number + 1, number);
        included_before = true;
    }
    state.open.pop_back();
    return true;
}

std::map<std::string, std::vector<std::string>>& shader_files() {
    static std::map<std::string, std::vector<std::string>> files;
    return files;
}

struct Failure {
    std::uint64_t order = 0;
    std::string reason;
};

std::map<std::string, Failure>& failures() {
    static std::map<std::string, Failure> recorded;
    return recorded;
}

}  // namespace

ShaderSource insert_includes(const std::string& path, const std::string& text, const ShaderFileReader& read) {
    ShaderSource source;
    source.files.push_back(path);
    source.text = text;
    bool any = false;
    for (std::size_t start = 0; start < text.size() && !any;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        bool ok = true;
        include_name(text.substr(start, end - start), any, ok);
        start = end + 1;
    }
    if (!any) return source;  // untouched, byte for byte
    Insertion state{read, source.files, {}, {}};
    std::string out;
    if (insert(state, path, 0, text, out))
        source.text = std::move(out);
    else
        source.error = std::move(state.error);
    return source;
}

std::string name_source_strings(const std::string& log, const std::vector<std::string>& files, bool name_main) {
    std::string named;
    for (std::size_t start = 0; start < log.size();) {
        std::size_t end = log.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        std::size_t at = 0;
        for (const char* prefix : {"ERROR: ", "WARNING: "})
            if (line.rfind(prefix, 0) == 0) at = std::char_traits<char>::length(prefix);
        // "N:L" or "N(L": source string N, line L.
        std::size_t digits = at;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
        std::size_t line_end = digits + 1;
        while (line_end < line.size() && std::isdigit(static_cast<unsigned char>(line[line_end]))) ++line_end;
        const bool located = digits > at && digits - at < 6 && line_end > digits + 1 && line_end - digits < 12 &&
                             (line[digits] == ':' || line[digits] == '(');
        if (located) {
            std::size_t number = std::stoul(line.substr(at, digits - at));
            std::size_t line_number = std::stoul(line.substr(digits + 1, line_end - digits - 1));
            if (line_number > kLineBand) {
                number = line_number / kLineBand;
                line_number %= kLineBand;
            }
            if (number < files.size() && (number > 0 || name_main))
                line.replace(at, line_end - at, files[number] + line[digits] + std::to_string(line_number));
        }
        named += line;
        if (!last) named += '\n';
    }
    return named;
}

void record_shader_files(const std::string& path, std::vector<std::string> files) {
    shader_files()[path] = std::move(files);
}

bool shader_reads_file(const std::string& path, const std::string& file) {
    if (path == file) return true;
    const auto found = shader_files().find(path);
    return found != shader_files().end() &&
           std::find(found->second.begin(), found->second.end(), file) != found->second.end();
}

void record_shader_failure(const std::string& path, const std::string& reason) {
    static std::uint64_t order = 0;
    if (reason.empty())
        failures().erase(path);
    else
        failures()[path] = Failure{++order, reason};
}

std::string last_shader_error() {
    const Failure* latest = nullptr;
    for (const auto& [path, failure] : failures())
        if (!latest || failure.order > latest->order) latest = &failure;
    return latest ? latest->reason : std::string();
}
