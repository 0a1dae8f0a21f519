// Building a program from one source file that holds all its stages.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "assets/asset_path.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "graph/log_sites.h"
#include "base/whole_file.h"
#include "graph/node.h"
#include "graph/shader_include.h"
#include "graph/texture_binding.h"

namespace {

struct Stage {
    const char* name;
    GLenum type;
};

constexpr Stage kStages[] = {
    {"fragment", GL_FRAGMENT_SHADER},
    {"vertex", GL_VERTEX_SHADER},
    {"geometry", GL_GEOMETRY_SHADER},
    {"compute", GL_COMPUTE_SHADER},
};

constexpr GLsizei kLogLimit = 4 * 1024 * 1024;

std::string file_name_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_file_text(const std::string& path, std::string& text, std::string& why) {
    return read_whole_file(asset_path(path), text, why);
}

// The file with its includes in place. A missing file reads as empty text
// (its build then fails at the link, naming it); a folder or a failed read
// is the build's error, naming the file, as a bad include is.
ShaderSource read_source(const std::string& path) {
    std::string text, why;
    if (read_file_text(path, text, why) || why == kNoSuchFile) return insert_includes(path, text, read_file_text);
    ShaderSource unread;
    unread.files = {path};
    unread.error = "cannot read '" + path + "': " + why + ".";
    return unread;
}

// The first line of a log, for the one-line account of a failure.
std::string first_line(const std::string& text) {
    const std::size_t start = text.find_first_not_of('\n');
    if (start == std::string::npos) return {};
    return text.substr(start, text.find('\n', start) - start);
}

// Every line break becomes a line break followed by "> ".
std::string quote_lines(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size() + 64);
    for (char c : text) {
        quoted += c;
        if (c == '\n') quoted += "> ";
    }
    return quoted;
}

// The info log of a shader or program, at most kLogLimit characters.
template <typename GetLength, typename GetLog>
std::string info_log(GLuint object, GetLength get_length, GetLog get_log) {
    GLint length = 0;
    get_length(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::min<GLint>(std::max(length, 1), kLogLimit)), '\0');
    GLsizei written = 0;
    get_log(object, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

std::string shader_log(GLuint shader) { return info_log(shader, glGetShaderiv, glGetShaderInfoLog); }

std::string program_log(GLuint program) { return info_log(program, glGetProgramiv, glGetProgramInfoLog); }

// The text compiled for one stage: version, stage define, the bindless
// declarations when handles are used, the prelude, then the file from line 1.
std::string stage_source(const char* stage, const std::string& prelude, const std::string& text) {
    std::string source = "#version 450 core\n#define ";
    source += stage;
    source += '\n';
    if (texture_binding_mode() == TextureBindingMode::bindless)
        source += "#extension GL_ARB_bindless_texture : require\nlayout(bindless_sampler) uniform;\n";
    source += prelude;
    source += "#line 1\n";
    source += text;
    return source;
}

// text with comments and preprocessor lines turned to spaces.
std::string code_of(std::string text) {
    bool line_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t end = i;  // one past the characters to blank
        if (text.compare(i, 2, "//") == 0 || (line_start && text[i] == '#')) {
            end = text.find('\n', i);
        } else if (text.compare(i, 2, "/*") == 0) {
            end = text.find("*/", i + 2);
            if (end != std::string::npos) end += 2;
        }
        if (end == std::string::npos) end = text.size();
        if (end > i) {
            text.replace(i, end - i, end - i, ' ');
            i = end - 1;
            continue;
        }
        if (text[i] == '\n') line_start = true;
        else if (!std::isspace(static_cast<unsigned char>(text[i]))) line_start = false;
    }
    return text;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Builds from text already holding its includes; files names the source
// strings in compiler logs (the main file too, as its includes are), and
// failure receives one line saying why.
ProgramBuild build_from_source(const std::string& name, const std::string& text, const std::string& prelude,
                               const std::vector<std::string>& files, std::string& failure) {
    ProgramBuild build;
    build.name = name;
    build.program = glCreateProgram();
    glObjectLabel(GL_PROGRAM, build.program, -1, build.name.c_str());

    std::vector<GLuint> shaders;
    bool compute = false;
    for (const Stage& stage : kStages) {
        if (text.find(std::string("#ifdef ") + stage.name) == std::string::npos) continue;
        const GLuint shader = glCreateShader(stage.type);
        const std::string label = build.name + "/" + stage.name;
        glObjectLabel(GL_SHADER, shader, -1, label.c_str());
        const std::string source = stage_source(stage.name, prelude, text);
        const char* source_text = source.c_str();
        glShaderSource(shader, 1, &source_text, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            const std::string log = shader_log(shader);
            const std::string named = name_source_strings(log, files, true);
            log_warning(log_site::shader_compile, "compile error in " + label + ":\n> " + quote_lines(named));
            failure = first_line(named);
            for (GLuint earlier : shaders) {
                glDetachShader(build.program, earlier);
                glDeleteShader(earlier);
            }
            glDeleteShader(shader);
            glDeleteProgram(build.program);
            build.program = 0;
            build.kind = node_failed;
            return build;
        }
        glAttachShader(build.program, shader);
        shaders.push_back(shader);
        compute = compute || stage.type == GL_COMPUTE_SHADER;
    }

    glLinkProgram(build.program);
    GLint linked = GL_FALSE;
    glGetProgramiv(build.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        const std::string log = program_log(build.program);
        std::ofstream("shader_error.txt", std::ios::binary | std::ios::trunc) << log;
        log_error(log_site::program_link, "errors while linking '" + build.name + "':\n" + quote_lines(log));
        failure = "errors while linking '" + build.name + "': " + first_line(log);
        for (GLuint shader : shaders) glDeleteShader(shader);
        // The failed program is never used again; keeping it would leak it.
        glDeleteProgram(build.program);
        build.program = 0;
        build.kind = node_failed;
        return build;
    }
    for (GLuint shader : shaders) {
        glDetachShader(build.program, shader);
        glDeleteShader(shader);
    }
    build.kind = compute ? node_compute : node_graphics;
    build.readonly_blocks = readonly_storage_blocks(prelude + "\n" + text);
    return build;
}

}  // namespace

std::vector<std::string> readonly_storage_blocks(const std::string& text) {
    const std::string code = code_of(text);
    std::vector<std::pair<std::string, bool>> declared;  // name, readonly
    bool readonly = false, after_buffer = false;
    std::string name;  // the word after "buffer", a block once "{" follows
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (!is_name_char(c)) {
            if (c == '{' && !name.empty()) declared.emplace_back(name, readonly);
            // A declaration's qualifiers end with it; members carry their own.
            if (c == ';' || c == '{' || c == '}') readonly = false;
            after_buffer = false;
            name.clear();
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < code.size() && is_name_char(code[end])) ++end;
        const std::string word = code.substr(i, end - i);
        name = after_buffer ? word : std::string();
        after_buffer = word == "buffer";
        readonly = readonly || word == "readonly";
        i = end;
    }
    std::vector<std::string> blocks;
    for (const auto& [block, readonly_here] : declared) {
        if (!readonly_here) continue;
        const auto written_there = [&](const auto& other) { return other.first == block && !other.second; };
        if (std::none_of(declared.begin(), declared.end(), written_there) &&
            std::find(blocks.begin(), blocks.end(), block) == blocks.end())
            blocks.push_back(block);
    }
    return blocks;
}

ProgramBuild build_program(const std::string& path, const std::string& prelude) {
    const ShaderSource source = read_source(path);
    record_shader_files(path, source.files);
    std::string failure = source.error;
    ProgramBuild build;
    if (!source.error.empty()) {
        build.name = file_name_of(path);
        log_error(log_site::shader_include, source.error);
    } else {
        build = build_from_source(file_name_of(path), source.text, prelude, source.files, failure);
    }
    record_shader_failure(path, failure);
    return build;
}

ProgramBuild build_program_text(const std::string& name, const std::string& text, const std::string& prelude) {
    std::string failure;
    // No file to name: the compiler's own source-string numbers stay.
    return build_from_source(name, text, prelude, {}, failure);
}
