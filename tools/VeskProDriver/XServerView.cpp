/*
 * Answers questions about windows and the screen by sending requests straight to the X server and
 * waiting for each reply. Each query opens a Connection, checks Ok before anything else and lets
 * go of the connection and the replies when it returns, so nothing is kept between calls. Errors
 * are not asked for separately: a request that fails gives a null reply, which the code turns into
 * found false, a null image or -1. RectText and Area only work on values already read.
 */
#include "XServerView.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace xserver {

namespace {

// xcb hands out replies from malloc and leaves freeing them to the caller, so the default delete
// would be the wrong match.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

// One connection to the display the program runs on, closed when it goes.
class Connection {
public:
    // A null name means the display in DISPLAY. xcb_connect returns an object even when it fails,
    // so the destructor disconnects in either case and Ok has to be asked.
    Connection() : m_connection(xcb_connect(nullptr, &m_screenNumber)) {}
    ~Connection() { xcb_disconnect(m_connection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t* Get() const { return m_connection; }
    // Steps to the screen that xcb_connect named as the default one. Call it only after Ok, as a
    // failed connection has no setup to walk.
    const xcb_screen_t* Screen() const {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < m_screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        return screens.rem ? screens.data : nullptr;
    }

private:
    // Must stay declared before m_connection: members are initialised in this order, and the 0
    // would otherwise overwrite the number xcb_connect has written.
    int m_screenNumber = 0;
    xcb_connection_t* m_connection;
};

// The 1 asks for an existing atom only. XCB_ATOM_NONE then means that no client has used the name,
// so no window can have such a property.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// The parent of `window`; XCB_WINDOW_NONE when the server does not know it.
xcb_window_t ParentOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t* root) {
    ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return XCB_WINDOW_NONE;
    *root = tree->root;
    return tree->parent;
}

}  // namespace

WindowFacts Facts(uint32_t window) {
    WindowFacts facts;
    Connection connection;
    if (!connection.Ok())
        return facts;
    xcb_connection_t* c = connection.Get();
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // The window may go between the two requests, so both replies are needed before it counts as
    // found.
    if (!geometry || !attributes)
        return facts;
    facts.found = true;
    facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // The geometry reply is relative to the parent, which may be a window manager's frame. A
    // window at (4, 24) in a frame at (100, 100) has its origin translated to (104, 124) on the
    // root.
    ReplyPtr<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), nullptr));
    const QPoint topLeft = origin ? QPoint(origin->dst_x, origin->dst_y) : QPoint(geometry->x, geometry->y);
    facts.geometry = QRect(topLeft, QSize(geometry->width, geometry->height));

    facts.shape = QRegion(QRect(QPoint(0, 0), facts.geometry.size()));
    ReplyPtr<xcb_shape_query_extents_reply_t> extents(
        xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr));
    if (extents && extents->bounding_shaped) {
        facts.shaped = true;
        ReplyPtr<xcb_shape_get_rectangles_reply_t> rectangles(xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING), nullptr));
        // Stays empty when the rectangles cannot be read; shaped is then still true and the area
        // comes out as 0.
        QRegion shape;
        if (rectangles) {
            const xcb_rectangle_t* rect = xcb_shape_get_rectangles_rectangles(rectangles.get());
            const int count = xcb_shape_get_rectangles_rectangles_length(rectangles.get());
            for (int i = 0; i < count; ++i)
                shape += QRect(rect[i].x, rect[i].y, rect[i].width, rect[i].height);
        }
        facts.shape = shape;
    }

    const xcb_atom_t frameAtom = Atom(c, "_NET_FRAME_EXTENTS");
    if (frameAtom != XCB_ATOM_NONE) {
        ReplyPtr<xcb_get_property_reply_t> frame(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, frameAtom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        // Four 32-bit values make 16 bytes; anything else is left as unknown, since the four reads
        // below rely on that size.
        if (frame && frame->format == 32 && xcb_get_property_value_length(frame.get()) == 16) {
            const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(frame.get()));
            // Values 4, 5, 24, 6 become left 4, top 24, right 5, bottom 6.
            facts.frameKnown = true;
            // The property's order: left, right, top, bottom.
            facts.frame = QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                                   static_cast<int>(value[1]), static_cast<int>(value[3]));
        }
    }
    return facts;
}

QImage ScreenPixels(const QRect& area) {
    Connection connection;
    if (!connection.Ok() || area.isEmpty())
        return QImage();
    const xcb_screen_t* screen = connection.Screen();
    if (!screen)
        return QImage();
    xcb_connection_t* c = connection.Get();
    // Reading the root window takes in whatever windows are visible over the area, not just one
    // window's own contents. The reply is null if the area reaches outside the root, so callers
    // clip it first.
    ReplyPtr<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    // An area of 317x224 must give 284032 bytes. The check keeps the copy below inside the reply
    // and rules out rows of another pixel size.
    const int bytes = image ? xcb_get_image_data_length(image.get()) : 0;
    if (!image || image->depth != 24 || bytes != area.width() * area.height() * 4)
        return QImage();
    // 24 bits of colour in 32 per pixel, in the machine's byte order: QImage's RGB32.
    QImage picture(area.size(), QImage::Format_RGB32);
    const uint8_t* data = xcb_get_image_data(image.get());
    // Copied row by row, so the picture owns its pixels once the reply is freed.
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(picture.scanLine(y), data + static_cast<size_t>(y) * area.width() * 4,
                    static_cast<size_t>(area.width()) * 4);
    return picture;
}

int StackingPlace(uint32_t window) {
    Connection connection;
    if (!connection.Ok())
        return -1;
    xcb_connection_t* c = connection.Get();
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t top = window;
    // Climbs until the parent is the root. For window 30 in frame 20 under root 10, the first turn
    // moves top to 20 and the second stops there. The root itself has no parent and gives -1.
    for (;;) {
        const xcb_window_t parent = ParentOf(c, top, &root);
        if (parent == XCB_WINDOW_NONE)
            return -1;
        if (parent == root)
            break;
        top = parent;
    }
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return -1;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if (children[i] == top)
            return i;
    }
    // Reached when the ancestor left the root's children between the climb and this list.
    return -1;
}

// A negative place keeps its own sign after the plus: x -7 and y 28 print as "+-7+28".
QString RectText(const QRect& rect) {
    return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// A QRegion's rectangles do not overlap, so their sizes can simply be added: 10x2 and 6x3 give 38.
qint64 Area(const QRegion& region) {
    qint64 area = 0;
    for (const QRect& rect : region)
        area += static_cast<qint64>(rect.width()) * rect.height();
    return area;
}

}  // namespace xserver
