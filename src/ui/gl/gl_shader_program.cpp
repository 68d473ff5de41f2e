/*
 * Makes the linked program in one of two ways and records which one served. With a cache file and
 * a driver that offers binary formats, stored bytes are looked up under a key and handed to the
 * driver; if that gives no program, both stages are compiled and linked from the strings here, and
 * the result is read back and written under the same key. Either way ends in the same uniform
 * lookups. Between the helpers a name of 0 means failure, which lets one step fall through to the
 * next.
 */
#include "ui/gl/gl_shader_program.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gl/gl_program_cache.hpp"

namespace ui {
namespace {

// Each vertex: a position in points, a place in the texture, and a colour
// that the texture's sample is multiplied by (the font atlas is white where
// a glyph covers it).
constexpr std::string_view kVertexShader =
    "#version 130\n"
    "uniform mat4 ProjMtx;\n"
    "in vec2 Position;\n"
    "in vec2 UV;\n"
    "in vec4 Color;\n"
    "out vec2 Frag_UV;\n"
    "out vec4 Frag_Color;\n"
    "void main()\n"
    "{\n"
    "    Frag_UV = UV;\n"
    "    Frag_Color = Color;\n"
    "    gl_Position = ProjMtx * vec4(Position.xy,0,1);\n"
    "}\n";

// Frag_UV and Frag_Color must match the vertex shader's outputs in name and type, or the program
// does not link.
constexpr std::string_view kFragmentShader =
    "#version 130\n"
    "uniform sampler2D Texture;\n"
    "in vec2 Frag_UV;\n"
    "in vec4 Frag_Color;\n"
    "out vec4 Out_Color;\n"
    "void main()\n"
    "{\n"
    "    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);\n"
    "}\n";

// glGetString returns null on an error, and a std::string must not be built from null.
std::string gl_string(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// A stored binary is offered only to the driver, and for the sources, that it
// was made with.
std::string cache_key() {
    std::string key;
    for (const GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) key += gl_string(name) + '\n';
    key += kVertexShader;
    key += kFragmentShader;
    // Linking fixes the attribute locations into the binary, so they belong in the key: a binary
    // made with other numbers would read the wrong vertex inputs. With the header's values the
    // line is "Position=0 UV=1 Color=2".
    key += "Position=" + std::to_string(POSITION_ATTRIBUTE) +
           " UV=" + std::to_string(UV_ATTRIBUTE) + " Color=" + std::to_string(COLOUR_ATTRIBUTE) +
           '\n';
    return key;
}

// Serves both ways of making a program, since glProgramBinary sets the link status just as
// glLinkProgram does. Starting from GL_FALSE, a query that writes nothing counts as a failure.
bool linked(const GlFunctions& gl, GLuint program) {
    GLint status = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

void report_shader_failure(const GlFunctions& gl, GLuint shader, const char* what) {
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing null and is 0 when there is no log; at least one
    // zeroed byte keeps the buffer printable as an empty string.
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    std::fprintf(stderr, "the %s shader did not compile: %s\n", what, log.data());
}

void report_link_failure(const GlFunctions& gl, GLuint program) {
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    std::fprintf(stderr, "the shader program did not link: %s\n", log.data());
}

// Returns 0 on failure, with the shader already deleted and the driver's log printed, so the
// caller has nothing to clean up for that stage.
GLuint compile(const GlFunctions& gl, GLenum stage, std::string_view source, const char* what) {
    const GLuint shader = gl.CreateShader(stage);
    const GLchar* text = source.data();
    const auto length = static_cast<GLint>(source.size());
    // The length is passed explicitly, so the source need not end in a null.
    gl.ShaderSource(shader, 1, &text, &length);
    gl.CompileShader(shader);
    GLint status = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return shader;
    report_shader_failure(gl, shader, what);
    gl.DeleteShader(shader);
    return 0;
}

GLuint compile_and_link(const GlFunctions& gl, bool retrievable) {
    const GLuint vertex = compile(gl, GL_VERTEX_SHADER, kVertexShader, "vertex");
    const GLuint fragment =
        vertex ? compile(gl, GL_FRAGMENT_SHADER, kFragmentShader, "fragment") : 0;
    GLuint program = 0;
    if (vertex && fragment) {
        program = gl.CreateProgram();
        gl.AttachShader(program, vertex);
        gl.AttachShader(program, fragment);
        // Locations and the retrievable hint take effect only at the next link, so they must be
        // set before LinkProgram.
        gl.BindAttribLocation(program, POSITION_ATTRIBUTE, "Position");
        gl.BindAttribLocation(program, UV_ATTRIBUTE, "UV");
        gl.BindAttribLocation(program, COLOUR_ATTRIBUTE, "Color");
        if (retrievable) gl.ProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        gl.LinkProgram(program);
        // A shader deleted while attached lives on until it is detached; detaching here lets the
        // deletes below free both, whether or not the link succeeded.
        gl.DetachShader(program, vertex);
        gl.DetachShader(program, fragment);
        if (!linked(gl, program)) {
            report_link_failure(gl, program);
            gl.DeleteProgram(program);
            program = 0;
        }
    }
    if (vertex) gl.DeleteShader(vertex);
    if (fragment) gl.DeleteShader(fragment);
    return program;
}

// The entry point may be missing on older contexts, and a driver that has it may still report zero
// formats; either rules out the cache.
bool binaries_available(const GlFunctions& gl) {
    if (!gl.ProgramBinary) return false;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

// The stored binary, if the driver takes it: a driver updated since it was
// stored refuses it, and the program is then compiled again.
GLuint load_stored(const GlFunctions& gl, const ProgramBinary& binary) {
    const GLuint program = gl.CreateProgram();
    gl.ProgramBinary(program, binary.format, binary.bytes.data(),
                     static_cast<GLsizei>(binary.bytes.size()));
    if (linked(gl, program)) return program;
    gl.DeleteProgram(program);
    // A refused binary may leave an error behind; it belongs to nobody else.
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}

std::optional<ProgramBinary> retrieve(const GlFunctions& gl, GLuint program) {
    GLint length = 0;
    gl.GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    // The size is checked before anything is allocated for it.
    if (length <= 0 || static_cast<std::size_t>(length) > MAX_PROGRAM_BINARY_BYTES)
        return std::nullopt;
    ProgramBinary binary;
    binary.bytes.resize(static_cast<std::size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    gl.GetProgramBinary(program, length, &written, &format, binary.bytes.data());
    if (written <= 0) return std::nullopt;
    // The driver may write fewer bytes than it announced; only those written are kept.
    binary.bytes.resize(static_cast<std::size_t>(written));
    binary.format = format;
    return binary;
}

}  // namespace

std::optional<ShaderProgram> make_shader_program(
    const GlFunctions& gl, const std::optional<std::filesystem::path>& cache_file) {
    const bool cacheable = cache_file && binaries_available(gl);
    const std::string key = cacheable ? cache_key() : std::string();
    ShaderProgram made;
    if (cacheable) {
        if (const auto stored = read_program_binary(*cache_file, key)) {
            made.program = load_stored(gl, *stored);
            // Holds only if the driver took the binary. After a refusal the program is 0, and the
            // branch below compiles and overwrites this origin.
            made.origin = ProgramOrigin::Cache;
        }
    }
    if (!made.program) {
        made.program = compile_and_link(gl, cacheable);
        if (!made.program) return std::nullopt;
        made.origin = ProgramOrigin::Compiled;
        if (cacheable) {
            const auto binary = retrieve(gl, made.program);
            // A failed retrieval or write is no error: the program is usable and its origin stays
            // Compiled.
            if (binary && write_program_binary(*cache_file, key, *binary))
                made.origin = ProgramOrigin::CompiledAndStored;
        }
    }
    // Looked up after either path, because locations belong to the linked program and are not kept
    // with the stored binary.
    made.texture_uniform = gl.GetUniformLocation(made.program, "Texture");
    made.projection_uniform = gl.GetUniformLocation(made.program, "ProjMtx");
    return made;
}

}  // namespace ui
