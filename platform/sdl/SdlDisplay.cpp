#include "platform/sdl/SdlDisplay.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef DIALCLOCK_HAVE_XLIB
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/sdl/RendererPresenter.h"
#include "platform/sdl/SurfacePresenter.h"
#include "platform/sdl/WaylandProbe.h"
#include "platform/sdl/WindowManagerPresence.h"
#include "platform/sdl/XImagePresenter.h"
#include "platform/sdl/XProtocolErrors.h"
#include "platform/sdl/XServerProbe.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

// How long a desktop server may take over each answer to the probe before it counts as absent.
constexpr std::chrono::milliseconds answerLimit = std::chrono::seconds(3);
constexpr char windowTitle[] = "dialclock";

// What the window closing counts as: a key that has no character.
const std::string closedWindowKey(2, '\0');

bool isRealDesktopDriver(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The drivers SDL_VIDEODRIVER names, in its order, as SDL reads it: comma-separated, any case.
std::vector<std::string> driversNamedByUser()
{
    std::vector<std::string> drivers;
    std::string name;
    for (const char* each = std::getenv("SDL_VIDEODRIVER");; ++each) {
        if (*each != ',' && *each != '\0') {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(*each)));
            continue;
        }
        if (!name.empty() && std::find(drivers.begin(), drivers.end(), name) == drivers.end()) drivers.push_back(name);
        name.clear();
        if (*each == '\0') return drivers;
    }
}

// The desktop drivers worth trying, in order: the user's, else "wayland" when WAYLAND_DISPLAY
// names a compositor and then "x11" when DISPLAY names a server. Empty when neither, so a terminal
// session (SSH, a console) never loads a video driver, and SDL's complaints about a missing
// desktop stay off the terminal. Without a display SDL would fall back to its offscreen driver and
// "succeed"; a console's KMS/DRM is left to the terminal display.
std::vector<std::string> desktopDrivers()
{
    if (isSet("SDL_VIDEODRIVER")) return driversNamedByUser();
    std::vector<std::string> drivers;
    if (isSet("WAYLAND_DISPLAY")) drivers.emplace_back("wayland");
    if (isSet("DISPLAY")) drivers.emplace_back("x11");
    return drivers;
}

// SDL's X and Wayland drivers wait on their server without a limit, and the libraries under them
// crash or abort on a server that answers garbage. Each server is therefore asked first, on a
// connection of the program's own that gives up on it after a few seconds.
bool desktopServerAnswers(const std::string& driver)
{
    if (driver == "x11") return isSet("DISPLAY") && xServerAnswers(std::getenv("DISPLAY"), answerLimit);
    if (driver != "wayland") return false;
    const std::optional<std::string> socket = waylandSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    return socket && waylandServerAnswers(*socket, answerLimit);
}

// SDL_Quit clears the hints, so they are set again before each driver is tried.
void setHints(const std::string& driver)
{
    // This one driver and no other, whatever SDL_VIDEODRIVER lists.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // A full-screen window has no decorations to draw, and libdecor's plugins write their
    // complaints (no GTK, a plugin that would not start) to the user's terminal.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // On Linux SDL would otherwise open a hidden OpenGL window to decide whether the window's
    // surface goes through a renderer, loading the OpenGL driver for nothing; X's shared memory
    // is what this picture needs.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Where the picture does go through OpenGL, Mesa's software rasterizer would start a thread
    // per core that wakes on every frame, 60 or more wake-ups a second for a picture that changes
    // a few hundred pixels once a second.
    setenv("LP_NUM_THREADS", "0", 0);
}

struct SdlDestroyer {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
template <class Object>
using SdlOwned = std::unique_ptr<Object, SdlDestroyer>;

// What the opening has made so far; whatever is left in it when it goes is destroyed, the X image
// and the texture before the renderer, and all before the window.
struct Opened {
    SdlOwned<SDL_Window> window;
    SdlOwned<SDL_Renderer> renderer;
    SdlOwned<SDL_Texture> texture;
    std::unique_ptr<XImagePresenter> xImage;
    WindowDrawing drawing = WindowDrawing::surface;
};

bool onX()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

// On X the window starts as a borderless one covering the display, and asks for full screen only
// where a window manager will grant it: SDL gives the manager 100 ms to move the window, and
// without one that is 100 ms of a blank screen before the first frame.
SDL_Window* createFullScreenWindow(Uint32 extraFlags)
{
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return nullptr;
    const Uint32 highDpi = SDL_WINDOW_ALLOW_HIGHDPI | extraFlags;
    if (!onX())
        return SDL_CreateWindow(windowTitle, bounds.x, bounds.y, bounds.w, bounds.h,
                                SDL_WINDOW_FULLSCREEN_DESKTOP | highDpi);
    SDL_Window* window =
        SDL_CreateWindow(windowTitle, bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_BORDERLESS | highDpi);
    if (window != nullptr && hasFullScreenWindowManager(window))
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return window;
}

// The X image is tried before the surface: asking SDL for the surface makes it, a buffer of the
// whole window's size that would then go unused.
bool drawOnWindow(Opened& opened)
{
    if (opened.drawing == WindowDrawing::sharedXImage || opened.drawing == WindowDrawing::xImage) {
        opened.xImage = XImagePresenter::create(opened.window.get());
        if (opened.xImage) {
            opened.drawing = opened.xImage->shared() ? WindowDrawing::sharedXImage : WindowDrawing::xImage;
            return true;
        }
        opened.drawing = WindowDrawing::surface;
    }
    return hasDrawableSurface(opened.window.get());
}

bool createWindowWithoutRenderer(Opened& opened)
{
    opened.window.reset(createFullScreenWindow(0));
    if (!opened.window) return false;
    if (drawOnWindow(opened)) return true;
    opened.window.reset();
    return false;
}

// The OpenGL renderer re-creates a window made without the OpenGL flag, which costs a window
// manager round trip: ask for it at once, and go without where GLX is missing.
bool createWindowAndRenderer(Opened& opened)
{
    for (const Uint32 extra : {Uint32{SDL_WINDOW_OPENGL}, Uint32{0}}) {
        opened.window.reset(createFullScreenWindow(extra));
        if (!opened.window) continue;
        opened.renderer.reset(SDL_CreateRenderer(opened.window.get(), -1, 0));
        if (opened.renderer) return true;
        opened.window.reset();
    }
    return false;
}

bool preparePicture(Opened& opened)
{
    SDL_Renderer* renderer = opened.renderer.get();
    if (SDL_RenderSetLogicalSize(renderer, Screen::width, Screen::height) != 0) return false;
    if (SDL_RenderSetIntegerScale(renderer, SDL_TRUE) != 0) return false;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    opened.texture.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           Screen::width, Screen::height));
    // The texture's own scale mode beats SDL_RENDER_SCALE_QUALITY from the user's environment.
    return opened.texture && SDL_SetTextureScaleMode(opened.texture.get(), SDL_ScaleModeNearest) == 0;
}

bool createWindowAndPicture(Opened& opened)
{
    if (opened.drawing != WindowDrawing::renderer && createWindowWithoutRenderer(opened)) return true;
    opened.drawing = WindowDrawing::renderer;
    return createWindowAndRenderer(opened) && preparePicture(opened);
}

// SDL on the one driver, up to the window's image, surface or texture; on failure SDL is shut
// down again, so that the next driver starts afresh.
bool openWindowOn(const std::string& driver, Opened& opened)
{
    setHints(driver);
    if (SDL_Init(SDL_INIT_VIDEO) == 0 && isRealDesktopDriver(SDL_GetCurrentVideoDriver()) &&
        createWindowAndPicture(opened))
        return true;
    opened = {};
    SDL_Quit();
    return false;
}

std::unique_ptr<WindowPresenter> presenterFor(Opened& opened)
{
    switch (opened.drawing) {
    case WindowDrawing::sharedXImage:
    case WindowDrawing::xImage: return std::move(opened.xImage);
    case WindowDrawing::surface: return SurfacePresenter::create(opened.window.get());
    case WindowDrawing::renderer:
        return std::make_unique<RendererPresenter>(opened.renderer.release(), opened.texture.release());
    }
    return nullptr;
}

bool isModifierOrLock(const SDL_Keysym& key)
{
    switch (key.sym) {
    case SDLK_LCTRL: case SDLK_LSHIFT: case SDLK_LALT: case SDLK_LGUI:
    case SDLK_RCTRL: case SDLK_RSHIFT: case SDLK_RALT: case SDLK_RGUI:
    case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
        return true;
    default:
        return key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI;
    }
}

// The key's character where it has one in ASCII, else a zero byte and the key's scancode.
std::string keyText(const SDL_Keysym& key)
{
    if (key.sym > 0 && key.sym < 128) return std::string(1, static_cast<char>(key.sym));
    return std::string{'\0', static_cast<char>(key.scancode & 0xFF)};
}

int waitMilliseconds(std::chrono::nanoseconds limit)
{
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
    return static_cast<int>(std::min<long long>(milliseconds, std::numeric_limits<int>::max()));
}

}  // namespace

std::unique_ptr<DisplayDevice> openSdlDisplay(WindowDrawing preferred)
{
    ignoreXProtocolErrors();
    for (const std::string& driver : desktopDrivers()) {
        if (!isRealDesktopDriver(driver.c_str()) || !desktopServerAnswers(driver)) continue;
        Opened opened;
        opened.drawing = preferred;
        if (!openWindowOn(driver, opened)) continue;
        const bool scaledByServer = opened.xImage && opened.xImage->scaledByServer();
        if (std::unique_ptr<WindowPresenter> presenter = presenterFor(opened))
            return std::make_unique<SdlDisplay>(opened.window.release(), std::move(presenter), opened.drawing,
                                                scaledByServer);
        opened = {};
        SDL_Quit();
    }
    return nullptr;
}

SdlDisplay::SdlDisplay(SDL_Window* window, std::unique_ptr<WindowPresenter> presenter, WindowDrawing drawing,
                       bool scaledByServer)
    : window_(window), presenter_(std::move(presenter)), drawing_(drawing), scaledByServer_(scaledByServer)
{
    SDL_ShowCursor(SDL_DISABLE);
    // Text input is on by default, and an input method may swallow or delay keys.
    SDL_StopTextInput();
    watchXKeys();
    SDL_PumpEvents();
    noteKeysHeldNow();
}

// SDL leaves a key held since before the window out of its keyboard state, modifiers aside, so
// the server's repeats of it would look like a key pressed for the clock. The server is asked to
// repeat by presses alone, so that a release is always the key let go.
void SdlDisplay::watchXKeys()
{
#ifdef DIALCLOCK_HAVE_XLIB
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    char keyVector[HeldXKeys::keyVectorBytes];
    XQueryKeymap(display, keyVector);
    heldXKeys_.noteDown(keyVector);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

void SdlDisplay::handleXEvent([[maybe_unused]] const SDL_Event& event)
{
#ifdef DIALCLOCK_HAVE_XLIB
    const SDL_SysWMmsg* message = event.syswm.msg;
    nextKeyDownIsHeld_ = false;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = message->msg.x11.event;
    switch (x.type) {
    case KeymapNotify: heldXKeys_.noteDown(x.xkeymap.key_vector); break;
    case KeyPress: nextKeyDownIsHeld_ = heldXKeys_.isHeld(x.xkey.keycode); break;
    case KeyRelease: heldXKeys_.released(x.xkey.keycode); break;
    default: break;
    }
#endif
}

SdlDisplay::~SdlDisplay() { restoreStartMode(); }

bool SdlDisplay::enterGraphicsMode(const Screen& screen)
{
    if (window_ == nullptr) return false;
    screen_ = &screen;
    presenter_->showAll(screen_);
    return true;
}

void SdlDisplay::present()
{
    if (screen_ == nullptr) return;
    if (!screen_->damage().empty()) presenter_->showChanged(*screen_, screen_->damage());
}

void SdlDisplay::idle(std::chrono::nanoseconds limit)
{
    if (window_ == nullptr) return;
    const int milliseconds = waitMilliseconds(limit);
    SDL_Event event;
    // A zero return is a timeout or an error alike; either way the caller reads the clock again.
    if (keys_.empty() && milliseconds > 0 && SDL_WaitEventTimeout(&event, milliseconds) != 0) handleEvent(event);
    drainEvents();
}

void SdlDisplay::restoreStartMode()
{
    if (window_ == nullptr) return;
    presenter_.reset();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    window_ = nullptr;
    screen_ = nullptr;
}

std::string SdlDisplay::pollKey()
{
    drainEvents();
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void SdlDisplay::drainEvents()
{
    if (window_ == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
}

void SdlDisplay::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        keys_.push_back(closedWindowKey);
        break;
    case SDL_SYSWMEVENT: handleXEvent(event); break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        const bool heldInX = std::exchange(nextKeyDownIsHeld_, false);
        if (event.key.repeat != 0 || heldInX || heldKeys_.contains(key.scancode) || isModifierOrLock(key)) break;
        keys_.push_back(keyText(key));
        break;
    }
    case SDL_KEYUP:
        heldKeys_.erase(event.key.keysym.scancode);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: noteKeysHeldNow(); break;
        case SDL_WINDOWEVENT_CLOSE: keys_.push_back(closedWindowKey); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: presenter_->showAll(screen_); break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: presenter_->showAll(screen_); break;
    default:
        break;
    }
}

// The synthetic press SDL sends for a key already down when the focus arrives is already counted
// in the keyboard state when its focus event is handled.
void SdlDisplay::noteKeysHeldNow()
{
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode)
        if (state[scancode] != 0) heldKeys_.insert(scancode);
}

}  // namespace dialclock
