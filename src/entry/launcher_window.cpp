#include "entry/launcher_window.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/launcher_app.hpp"
#include "entry/access_session.hpp"
#include "entry/frame_pacer.hpp"
#include "entry/input_queue.hpp"
#include "entry/sdl_input.hpp"
#include "entry/window_icon.hpp"
#include "i18n/translate.hpp"
#include "platform/background_task.hpp"
#include "platform/cache_folder.hpp"
#include "platform/desktop_scale.hpp"
#include "platform/heap_tuning.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"
#include "ui/fonts/fonts.hpp"
#include "ui/fonts/system_fonts.hpp"
#include "ui/frame_context.hpp"
#include "ui/gl/gl_renderer.hpp"
#include "ui/gl/gl_texture_backend.hpp"
#include "ui/layout_direction.hpp"
#include "ui/repaint.hpp"
#include "ui/theme.hpp"

using app::LauncherApp;
using platform::desktop_scale;
using platform::start_background_task;
using platform::tune_heap;

namespace entry {
namespace {

constexpr const char* kTitle = "Zelquin Launcher";
constexpr int kWidth = 650;
constexpr int kHeight = 680;
// The four tile pictures as textures with their mipmap levels: about 5.4 MB,
// nearly all of it the 1000 × 1000 drawing.
constexpr std::size_t kTilePicturesBytes = std::size_t{6} << 20;

static_assert(ui::TAB_KEY_INDEX == SDL_SCANCODE_TAB);
static_assert(ui::RETURN_KEY_INDEX == SDL_SCANCODE_RETURN);
static_assert(ui::KEYPAD_ENTER_KEY_INDEX == SDL_SCANCODE_KP_ENTER);
static_assert(ui::SPACE_KEY_INDEX == SDL_SCANCODE_SPACE);

bool is_invisible_video_driver(std::string_view name) {
    return name == "offscreen" || name == "dummy" || name == "evdev";
}

// `what` in English, marked for the catalogs: the player reads it translated.
std::string sdl_error(const char* what) {
    return std::string(i18n::tr(what)) + ": " + SDL_GetError();
}

void set_icon(SDL_Window* window) {
    auto icon = window_icon_rgba();
    if (!icon) return;  // the window simply has no icon of ours
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon->rgba.data(), static_cast<int>(icon->width), static_cast<int>(icon->height), 32,
        static_cast<int>(icon->width * 4), SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

struct SdlSession {
    ~SdlSession() { SDL_Quit(); }
};
struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct GlContext {
    SDL_GLContext context = nullptr;
    ~GlContext() {
        if (context) SDL_GL_DeleteContext(context);
    }
};
// The toolkit's context and the widgets' state between frames, made and
// ended together.
struct ImGuiSession {
    bool sdl_backend = false;
    ui::FrameContext frame;
    explicit ImGuiSession(ImFontAtlas* fonts) {
        ImGui::CreateContext(fonts);
        ui::set_current_frame_context(&frame);
        // Mirrored for a right-to-left language, from the first frame.
        ui::set_layout_direction(frame, i18n::current_language().right_to_left
                                            ? ui::LayoutDirection::RightToLeft
                                            : ui::LayoutDirection::LeftToRight);
    }
    ~ImGuiSession() {
        if (sdl_backend) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
};

// The backend measures the window in SDL's units, which are pixels on X11;
// the pages are laid out in points.
void use_points(ImGuiIO& io, float scale) {
    if (scale == 1.f) return;
    const ImVec2 pixels = io.DisplaySize;
    io.DisplaySize = {pixels.x / scale, pixels.y / scale};
    io.DisplayFramebufferScale = {io.DisplayFramebufferScale.x * scale,
                                  io.DisplayFramebufferScale.y * scale};
    if (io.MousePos.x > -FLT_MAX) io.MousePos = {io.MousePos.x / scale, io.MousePos.y / scale};
}

// Pixels per point of a drawable this many pixels wide. On X11 the drawable
// is the window's own size; where the system scales windows (Windows) it is
// known only once the window exists.
float pixel_scale_of(int drawable_width) {
    return std::max(1.f, static_cast<float>(drawable_width) / kWidth);
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::optional<std::filesystem::path> program_cache_file() {
    auto folder = platform::launcher_cache_folder();
    if (!folder) return std::nullopt;
    return *folder / "gl-program.bin";
}

void log_program_origin(ui::ProgramOrigin origin,
                        const std::optional<std::filesystem::path>& file) {
    const std::string where = file ? file->string() : std::string("(no cache folder)");
    switch (origin) {
        case ui::ProgramOrigin::Cache:
            spdlog::info("shader program loaded from {}", where);
            break;
        case ui::ProgramOrigin::CompiledAndStored:
            spdlog::info("shader program compiled and stored in {}", where);
            break;
        case ui::ProgramOrigin::Compiled:
            spdlog::info("shader program compiled, not stored ({})", where);
            break;
    }
}

}  // namespace

std::optional<std::string> run_launcher_window(const LauncherWindowHooks* hooks) {
    // What needs no window is made on worker threads while SDL makes the
    // window and its OpenGL context: the tile pictures and the font atlas, at
    // the pixel scale the window will have on this desktop (made again below
    // only if the drawable turns out otherwise). The toolkit context is
    // created only once the atlas is done. The workers start once SDL's video
    // subsystem is up: that start is a chain of round trips to the display
    // server, which slows to half speed when the workers and the server share
    // two cores with it, while the window's creation after it mostly loads
    // the OpenGL driver and leaves room for them.
    tune_heap();
    // The window is 650 × 680 points; on a scaled desktop that many more pixels.
    const float scale = desktop_scale();
    const int window_w = static_cast<int>(std::lround(kWidth * scale));
    const int window_h = static_cast<int>(std::lround(kHeight * scale));
#ifdef SDL_HINT_APP_NAME
    SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
#endif
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Windows: aware of each monitor's scale, and window sizes in points that
    // SDL scales per monitor, so the drawable has the display's real pixels.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return sdl_error(N_("cannot start the video subsystem"));
    SdlSession sdl;
    // Without a display SDL falls back to drivers that draw nowhere; a
    // launcher nobody can see must fail instead of running unseen.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver && is_invisible_video_driver(driver) && !SDL_getenv("SDL_VIDEODRIVER"))
        return i18n::filled(i18n::tr("no display available (only the \"%s\" video driver)"),
                            driver);
    auto pictures = LauncherApp::start_picture_preload();
    auto fonts_ready = start_background_task(
        [expected = pixel_scale_of(window_w)] { return ui::prepare_fonts(expected); });

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    std::unique_ptr<SDL_Window, WindowDeleter> window(
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window_w,
                         window_h, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window) return sdl_error(N_("cannot create the window"));
    SDL_SetWindowMinimumSize(window.get(), window_w, window_h);
    SDL_SetWindowMaximumSize(window.get(), window_w, window_h);
    set_icon(window.get());

    GlContext gl;
    gl.context = SDL_GL_CreateContext(window.get());
    if (!gl.context) return sdl_error(N_("cannot create the OpenGL context"));
    SDL_GL_MakeCurrent(window.get(), gl.context);
    SDL_GL_SetSwapInterval(1);

    int drawable_w = kWidth, drawable_h = kHeight;
    SDL_GL_GetDrawableSize(window.get(), &drawable_w, &drawable_h);
    const float pixel_scale = pixel_scale_of(drawable_w);
    ui::PreparedFonts fonts = fonts_ready.get();
    if (fonts.pixel_scale() != pixel_scale) fonts = ui::prepare_fonts(pixel_scale);
    ImGuiSession imgui(fonts.atlas());
    ui::install_theme();
    imgui.frame.fonts.install(fonts);
    if (!ImGui_ImplSDL2_InitForOpenGL(window.get(), gl.context))
        return std::string(i18n::tr("cannot set up the toolkit for the window"));
    imgui.sdl_backend = true;
    // The shader program (stored from an earlier start when the driver
    // takes it back) and the font texture, now rather than in the first frame.
    const auto program_cache = program_cache_file();
    const auto renderer = ui::GlRenderer::create(program_cache);
    if (!renderer) return std::string(i18n::tr("cannot set up OpenGL rendering"));
    log_program_origin(renderer->program_origin(), program_cache);
    // The driver's copies of the font texture and of the first frame's tile
    // pictures (the pictures are uploaded at their first use) are filled on
    // this thread at once: they go into heap memory backed by 2 MiB pages.
    std::optional<platform::LargeBlocksOnHugePages> first_uploads;
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    first_uploads.emplace(static_cast<std::size_t>(atlas.TexWidth) *
                              static_cast<std::size_t>(atlas.TexHeight) * 4 +
                          kTilePicturesBytes);
    renderer->upload_fonts(*ImGui::GetIO().Fonts);
    ui::install_focus_keys();
    use_desktop_key_repeat(ImGui::GetIO());
    ui::GlTextureBackend textures;
    ui::set_texture_backend(&textures);

    {
        LauncherApp app(std::move(pictures));
        FramePacer pacer;
        InputQueue input;
        // Screen readers, served on the adapter's own threads from the first frame on.
        AccessSession access(window.get(), kTitle, scale);
#ifdef _WIN32
        // The installed fonts' list, read on a worker once the window shows,
        // so that a first reply in another script does not hold a frame back
        // while it is read. Waited for at the end.
        std::future<void> font_list;
#endif
        bool running = true;
        while (running) {
            SDL_Event event;
            // Input kept back for later frames is drawn without waiting.
            if (input.pending()) pacer.on_event();
            const auto wait = pacer.wait_before_next_frame();
            bool have_event = false;
            if (wait == FramePacer::Wait::Forever) {
                have_event = SDL_WaitEvent(&event) == 1;
            } else if (wait == FramePacer::Wait::UntilNextAnimationFrame) {
                have_event = SDL_WaitEventTimeout(&event, FramePacer::ANIMATION_FRAME_MS) == 1;
            }
            while (have_event) {
                if (!access.take_event(event) && !queue_sdl_input(event, scale, input))
                    ImGui_ImplSDL2_ProcessEvent(&event);
                if (event.type == SDL_QUIT ||
                    (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                     event.window.windowID == SDL_GetWindowID(window.get())))
                    running = false;
                pacer.on_event();
                have_event = SDL_PollEvent(&event) == 1;
            }
            if (!running) break;

            if (hooks && hooks->before_frame) hooks->before_frame(app);
            const double frame_start = hooks ? thread_cpu_seconds() : 0.0;
            // One reader's action a frame, as the player's input; more keep frames coming.
            if (access.hand_action_to_frame()) pacer.on_event();
            const auto draw_ui = [&] {
                ui::set_current_frame_context(&imgui.frame);
                ImGui_ImplSDL2_NewFrame();
                use_points(ImGui::GetIO(), scale);
                input.feed_frame(ImGui::GetIO());
                ui::set_repeated_key_presses(input.repeated_presses());
                ImGui::NewFrame();
                app.update();
                ImGui::Render();
            };
            draw_ui();
            first_uploads.reset();
            // Text with characters the atlas lacked: they are added, and the
            // frame is made again before anyone sees it.
            if (imgui.frame.fonts.add_noted_glyphs()) {
                renderer->upload_fonts(*ImGui::GetIO().Fonts);
                draw_ui();
            }
            access.after_frame(static_cast<int>(app.screen.page.index()));
            const double ui_seconds = hooks ? thread_cpu_seconds() - frame_start : 0.0;
            const ImGuiIO& io = ImGui::GetIO();
            glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                       static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
            const ImVec4 background = ui::to_vec4(ui::WINDOW_BACKGROUND);
            glClearColor(background.x, background.y, background.z, background.w);
            glClear(GL_COLOR_BUFFER_BIT);
            renderer->render(*ImGui::GetDrawData());
            SDL_GL_SwapWindow(window.get());
            access.after_present();
#ifdef _WIN32
            if (!font_list.valid()) font_list = start_background_task(ui::read_system_font_list);
#endif
            pacer.on_frame_drawn(ui::take_repaint_request());
            if (hooks && hooks->after_frame && hooks->after_frame(app, ui_seconds)) running = false;
        }
        // The app's textures are released here, while the GL context still exists.
    }
    ui::set_texture_backend(nullptr);
    return std::nullopt;
}

}  // namespace entry
