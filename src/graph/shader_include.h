// Shared shader code: a line `#include "NAME.glsl"` in a shader file stands
// for the file assets/shaders/NAME.glsl, inserted between #line directives
// so the compiler counts its lines as its own under a source-string number
// of its own (the main file is number 0). Compiler logs name those numbers
// as files again. Also kept here: which files each shader was built from
// (a change to any of them rebuilds it) and the last build failure.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A shader file with its includes in place.
struct ShaderSource {
    std::string text;                // compiled after "#line 1"; the file itself when it includes nothing
    std::vector<std::string> files;  // source-string number -> file; files[0] is the main file
    std::string error;               // names the file and line of a bad include; empty when all went in
};

// The text of an asset file; false, with why the reason, when it cannot be read whole.
using ShaderFileReader = std::function<bool(const std::string& path, std::string& text, std::string& why)>;

// Inserts every include of text (the file at path), recursively. An include
// of a file that cannot be read, of a path outside assets/shaders, of a file already
// being inserted (a cycle), or a malformed line is an error, and text then
// stays as it was.
ShaderSource insert_includes(const std::string& path, const std::string& text, const ShaderFileReader& read);

// Replaces the source-string number and line at the start of each compiler
// log line ("1:4(2): error", "1(4) : error", "ERROR: 1:4:") by the file and
// its own line when it is an included file's; number 0 too when name_main.
std::string name_source_strings(const std::string& log, const std::vector<std::string>& files, bool name_main);

// Remembers the files a shader at path was last read from.
void record_shader_files(const std::string& path, std::vector<std::string> files);
// True when the shader at path was built from file (itself or an include).
bool shader_reads_file(const std::string& path, const std::string& file);

// Records why the shader at path failed to build; an empty reason: it built.
void record_shader_failure(const std::string& path, const std::string& reason);
// The most recent failure of a shader that has not built since, as one line
// naming its file and line ("assets/shaders/skin.glsl:3(7): error: ...");
// empty once every shader that failed builds again.
std::string last_shader_error();
