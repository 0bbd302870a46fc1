#include "platform/sdl/XImagePresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef DIALCLOCK_HAVE_X_EXTENSIONS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sdl/DamageBands.h"
#include "platform/sdl/ScaledPicture.h"
#include "platform/sdl/TrueColourPalette.h"
#include "screen/Colour.h"
#include "screen/Screen.h"
#endif

namespace dialclock {

#ifdef DIALCLOCK_HAVE_X_EXTENSIONS
namespace {

// Without shared memory the pixels go out in bands of about this many bytes, so the client holds
// no copy of the window: Xlib has written each band to the connection when XPutImage returns.
constexpr int bandBytes = 64 * 1024;

constexpr Rect wholePicture{0, 0, Screen::width, Screen::height};

// The changes go out a band of picture rows at a time rather than as their bounding box, which
// holds the whole square round a slanting hand: without shared memory every pixel sent is carried
// over the connection, with it the server still copies each one. A put costs the server about as
// much as a few pixels.
constexpr int damageBandRows = 4;

int hostByteOrder() { return std::endian::native == std::endian::little ? LSBFirst : MSBFirst; }

bool hasDrawablePixels(const XImage* image)
{
    return image->bits_per_pixel == 16 || image->bits_per_pixel == 32;
}

// SDL prefers a direct-colour visual where the server has one, and gives its window a colour map
// in which each channel's value is its own intensity: there, as in true colour, a pixel is its
// channels' bits.
bool hasChannelMasks(const Visual* visual)
{
    return visual != nullptr && (visual->c_class == TrueColor || visual->c_class == DirectColor);
}

// Only a server on this machine can attach the client's segment; one over the network might
// attach a different segment that happens to have the same number on its own machine.
bool isLocal(Display* display)
{
    const char* name = XDisplayString(display);
    return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// Set by the error handler while requests are being tried; the window runs on one thread.
bool requestRefused = false;

int noteRefusal(Display*, XErrorEvent*)
{
    requestRefused = true;
    return 0;
}

// Whether the server carried out the requests `send` makes without an error, which the one round
// trip here brings back: a server may refuse to attach the client's memory, or to make a picture
// for a window of an unusual visual. Once the clock runs, errors are ignored, so a refusal must be
// found out here, where the window can still draw another way.
template <class Requests>
bool serverAccepts(Display* display, Requests send)
{
    XSync(display, False);
    requestRefused = false;
    const auto previous = XSetErrorHandler(noteRefusal);
    const bool sent = send();
    XSync(display, False);
    XSetErrorHandler(previous);
    return sent && !requestRefused;
}

void destroyImageStruct(XImage* image)
{
    image->data = nullptr;  // the pixels are not Xlib's to free
    XDestroyImage(image);
}

// Where the server enlarges the picture itself (the RENDER extension, nearest neighbour): the
// image then holds the picture at its own 640 x 480, which the window's pixmap keeps a copy of.
class ServerScaling {
public:
    // Nullptr where the server cannot scale a picture in the window's format.
    static std::unique_ptr<ServerScaling> create(Display* display, Window window, Visual* visual, int depth)
    {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        if (XRenderQueryExtension(display, &eventBase, &errorBase) == 0 ||
            XRenderQueryVersion(display, &major, &minor) == 0 || (major == 0 && minor < 6))
            return nullptr;
        XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
        if (format == nullptr) return nullptr;
        std::unique_ptr<ServerScaling> scaling;
        if (serverAccepts(display, [&] {
                scaling.reset(new ServerScaling(display, window, format, depth));
                scaling->setScale(1);
                return true;
            }))
            return scaling;
        return nullptr;
    }

    ~ServerScaling()
    {
        XRenderFreePicture(display_, windowPicture_);
        XRenderFreePicture(display_, picture_);
        XFreePixmap(display_, pixmap_);
    }
    ServerScaling(const ServerScaling&) = delete;
    ServerScaling& operator=(const ServerScaling&) = delete;

    Drawable pixmap() const { return pixmap_; }

    void setScale(int scale)
    {
        if (scale == scale_) return;
        scale_ = scale;
        // Maps window pixels to picture pixels: each picture pixel becomes a scale x scale block.
        XTransform transform{};
        transform.matrix[0][0] = XDoubleToFixed(1.0 / scale);
        transform.matrix[1][1] = XDoubleToFixed(1.0 / scale);
        transform.matrix[2][2] = XDoubleToFixed(1.0);
        XRenderSetPictureTransform(display_, picture_, &transform);
    }

    // Copies the window pixels `target`, which show the picture placed at `placement`.
    void show(const PicturePlacement& placement, const Rect& target)
    {
        XRenderComposite(display_, PictOpSrc, picture_, None, windowPicture_, target.x - placement.left,
                         target.y - placement.top, 0, 0, target.x, target.y, static_cast<unsigned>(target.width),
                         static_cast<unsigned>(target.height));
    }

private:
    ServerScaling(Display* display, Window window, XRenderPictFormat* format, int depth)
        : display_(display),
          pixmap_(XCreatePixmap(display, window, Screen::width, Screen::height, static_cast<unsigned>(depth))),
          picture_(XRenderCreatePicture(display, pixmap_, format, 0, nullptr)),
          windowPicture_(XRenderCreatePicture(display, window, format, 0, nullptr))
    {
        // A user's SDL_RENDER_SCALE_QUALITY has no say here: the picture stays sharp.
        XRenderSetPictureFilter(display_, picture_, const_cast<char*>(FilterNearest), nullptr, 0);
    }

    Display* display_;
    Pixmap pixmap_;
    Picture picture_;
    Picture windowPicture_;
    int scale_ = 0;
};

class XWindowImage final : public XImagePresenter {
public:
    XWindowImage(SDL_Window* sdlWindow, Display* display, Window window, const XWindowAttributes& attributes,
                 bool mayShare)
        : sdlWindow_(sdlWindow), display_(display), window_(window), visual_(attributes.visual),
          depth_(attributes.depth), shared_(mayShare),
          colours_(paletteForMasks(static_cast<std::uint32_t>(visual_->red_mask),
                                   static_cast<std::uint32_t>(visual_->green_mask),
                                   static_cast<std::uint32_t>(visual_->blue_mask))),
          scaling_(ServerScaling::create(display, window, visual_, depth_))
    {
        XGCValues values{};
        values.foreground = colours_[Black];
        values.graphics_exposures = False;
        gc_ = XCreateGC(display_, window_, GCForeground | GCGraphicsExposures, &values);
        if (scaling_) {
            imageTarget_ = scaling_->pixmap();
            imageArea_ = wholePicture;
            makeImage();
        }
    }

    ~XWindowImage() override
    {
        dropImage();
        scaling_.reset();
        XFreeGC(display_, gc_);
        XFlush(display_);
    }

    XWindowImage(const XWindowImage&) = delete;
    XWindowImage& operator=(const XWindowImage&) = delete;

    // False where the window's pixels are of a size the picture cannot be drawn in.
    bool placeFirst()
    {
        placeInWindow();
        return image_ != nullptr || imageArea_.empty();
    }

    bool shared() const override { return shared_; }
    bool scaledByServer() const override { return scaling_ != nullptr; }

    void showChanged(const Screen& screen, const Damage& changed) override
    {
        if (placeInWindow()) {
            showAll(&screen);
            return;
        }
        damageBands(changed, damageBandRows, changedAreas_);
        for (const Rect& area : changedAreas_) send(screen, area);
        XFlush(display_);
    }

    void showAll(const Screen* screen) override
    {
        placeInWindow();
        for (const Rect& bar : barsAround(shown_, windowWidth_, windowHeight_)) fill(bar);
        if (screen != nullptr)
            send(*screen, wholePicture);
        else
            fill(shown_);
        XFlush(display_);
    }

private:
    // Follows the window's size, as SDL last heard it from the server; true when it changed, and
    // with it where the picture sits and, where the client enlarges the picture, the image it is
    // drawn in.
    bool placeInWindow()
    {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(sdlWindow_, &width, &height);
        if (placed_ && width == windowWidth_ && height == windowHeight_) return false;
        placed_ = true;
        windowWidth_ = width;
        windowHeight_ = height;
        placement_ = placePicture(width, height);
        shown_ = shownArea(placement_, width, height);
        if (scaling_) {
            scaling_->setScale(placement_.scale);
            return true;
        }
        imageArea_ = shown_;
        imagePlacement_ = placement_;
        dropImage();
        makeImage();
        return true;
    }

    void makeImage()
    {
        if (imageArea_.empty()) return;
        if (shared_ && makeSharedImage()) return;
        shared_ = false;
        makeBandImage();
    }

    bool makeSharedImage()
    {
        XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &segment_,
                                        static_cast<unsigned>(imageArea_.width), static_cast<unsigned>(imageArea_.height));
        if (image == nullptr) return false;
        if (!hasDrawablePixels(image) || image->byte_order != hostByteOrder()) {
            destroyImageStruct(image);
            return false;
        }
        const auto bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
        segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            destroyImageStruct(image);
            return false;
        }
        segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = True;
        const bool mapped = segment_.shmaddr != reinterpret_cast<char*>(-1);
        const bool attached = mapped && serverAccepts(display_, [&] { return XShmAttach(display_, &segment_) != 0; });
        // Marked for removal at once: the segment then goes when both sides have let go of it, even
        // if the program is killed.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (mapped) shmdt(segment_.shmaddr);
            destroyImageStruct(image);
            return false;
        }
        image->data = segment_.shmaddr;
        image_ = image;
        return true;
    }

    void makeBandImage()
    {
        XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                                     static_cast<unsigned>(imageArea_.width), 1, 32, 0);
        if (image == nullptr) return;
        if (!hasDrawablePixels(image)) {
            destroyImageStruct(image);
            return;
        }
        bandRows_ = std::clamp(bandBytes / image->bytes_per_line, 1, imageArea_.height);
        image->height = bandRows_;
        // Xlib reorders the bytes for a server of the other byte order.
        image->byte_order = hostByteOrder();
        band_.assign(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(bandRows_), 0);
        image->data = reinterpret_cast<char*>(band_.data());
        image_ = image;
    }

    void dropImage()
    {
        if (image_ == nullptr) return;
        if (shared_) {
            // The server detaches after the puts sent before; the segment lives on until then.
            XShmDetach(display_, &segment_);
            shmdt(segment_.shmaddr);
        }
        destroyImageStruct(image_);
        image_ = nullptr;
        band_ = {};
    }

    void fill(const Rect& area)
    {
        if (area.empty()) return;
        XFillRectangle(display_, window_, gc_, area.x, area.y, static_cast<unsigned>(area.width),
                       static_cast<unsigned>(area.height));
    }

    // Draws `area` of the picture and sends the window pixels that show it.
    void send(const Screen& screen, const Rect& area)
    {
        const Rect picture = area.intersected(wholePicture);
        const Rect target = scaledArea(imagePlacement_, picture).intersected(imageArea_);
        if (image_ == nullptr || target.empty()) return;
        if (shared_)
            sendShared(screen, picture, target);
        else
            sendInBands(screen, picture, target);
        if (scaling_) {
            const Rect inWindow = scaledArea(placement_, picture).intersected(shown_);
            if (!inWindow.empty()) scaling_->show(placement_, inWindow);
        }
    }

    // The image covers `rows` rows of the image area from row `top` on.
    SurfacePixels imagePixels(int rows) const
    {
        return {reinterpret_cast<std::uint8_t*>(image_->data), image_->bytes_per_line, image_->bits_per_pixel / 8,
                imageArea_.width, rows};
    }

    PicturePlacement placementInImage(int top) const
    {
        return {imagePlacement_.scale, imagePlacement_.left - imageArea_.x, imagePlacement_.top - top};
    }

    // The server reads the segment while it carries out the put, a few milliseconds at most, and
    // the next second's drawing writes only pixels it then sends again: should a busy server read
    // late, the put that follows still leaves every pixel as the picture has it.
    void sendShared(const Screen& screen, const Rect& area, const Rect& target)
    {
        scalePicture(screen, area, placementInImage(imageArea_.y), colours_, imagePixels(imageArea_.height));
        XShmPutImage(display_, imageTarget(), gc_, image_, target.x - imageArea_.x, target.y - imageArea_.y, target.x,
                     target.y, static_cast<unsigned>(target.width), static_cast<unsigned>(target.height), False);
    }

    void sendInBands(const Screen& screen, const Rect& area, const Rect& target)
    {
        const int bottom = target.y + target.height;
        for (int top = target.y; top < bottom; top += bandRows_) {
            const int rows = std::min(bandRows_, bottom - top);
            scalePicture(screen, area, placementInImage(top), colours_, imagePixels(rows));
            XPutImage(display_, imageTarget(), gc_, image_, target.x - imageArea_.x, 0, target.x, top,
                      static_cast<unsigned>(target.width), static_cast<unsigned>(rows));
        }
    }

    Drawable imageTarget() const { return scaling_ ? imageTarget_ : window_; }

    SDL_Window* sdlWindow_;
    Display* display_;
    Window window_;
    Visual* visual_;
    int depth_;
    bool shared_;
    MappedPalette colours_;
    std::unique_ptr<ServerScaling> scaling_;
    GC gc_ = nullptr;

    bool placed_ = false;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    PicturePlacement placement_;
    Rect shown_;

    // The pixels the image holds, and how the picture is laid out in them: the window's, or the
    // picture's own at scale 1 where the server enlarges it.
    Drawable imageTarget_ = 0;
    Rect imageArea_;
    PicturePlacement imagePlacement_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    std::vector<std::uint8_t> band_;
    int bandRows_ = 1;
    std::vector<Rect> changedAreas_;
};

}  // namespace
#endif

std::unique_ptr<XImagePresenter> XImagePresenter::create(SDL_Window* window)
{
#ifdef DIALCLOCK_HAVE_X_EXTENSIONS
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    const Window xWindow = info.info.x11.window;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, xWindow, &attributes) == 0 || !hasChannelMasks(attributes.visual))
        return nullptr;
    const bool mayShare = isLocal(display) && XShmQueryExtension(display) == True;
    auto presenter = std::make_unique<XWindowImage>(window, display, xWindow, attributes, mayShare);
    if (!presenter->placeFirst()) return nullptr;
    return presenter;
#else
    (void)window;
    return nullptr;
#endif
}

}  // namespace dialclock
