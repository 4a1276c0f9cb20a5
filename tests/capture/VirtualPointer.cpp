/*
 * Drives a pointer of the test's own on the compositor over a raw Wayland connection, with the
 * protocol's interface tables defined in this file. The constructor connects, binds the virtual
 * pointer manager and a seat from the registry in one roundtrip, then asks the manager for a
 * pointer. If the connection or the manager is missing, the pointer stays null and each input call
 * does nothing. Each motion and button request carries a timestamp that grows by one per event,
 * and is followed by a frame and a roundtrip, so the compositor has handled it before the call
 * returns. The destructor destroys the pointer first and the registry last, then flushes with a
 * final roundtrip before disconnecting.
 */
#include "VirtualPointer.h"

#include <wayland-client.h>

#include <cstring>

namespace {

// The two interfaces of the wlroots virtual pointer protocol (version 1),
// as its XML describes them.
const wl_interface *const noTypes[8] = {};
// Declared ahead so that createTypes can point at it before its definition further down.
extern const wl_interface virtualPointerInterface;
const wl_interface *const createTypes[2] = {&wl_seat_interface, &virtualPointerInterface};

// Each entry's index is the opcode that PointerRequest names. In the signatures, u is a uint, f a
// fixed, i an int, o an object, n a new id and ? makes the next one nullable.
const wl_message pointerRequests[] = {
    {"motion", "uff", const_cast<const wl_interface **>(noTypes)},
    {"motion_absolute", "uuuuu", const_cast<const wl_interface **>(noTypes)},
    {"button", "uuu", const_cast<const wl_interface **>(noTypes)},
    {"axis", "uuf", const_cast<const wl_interface **>(noTypes)},
    {"frame", "", const_cast<const wl_interface **>(noTypes)},
    {"axis_source", "u", const_cast<const wl_interface **>(noTypes)},
    {"axis_stop", "uu", const_cast<const wl_interface **>(noTypes)},
    {"axis_discrete", "uufi", const_cast<const wl_interface **>(noTypes)},
    {"destroy", "", const_cast<const wl_interface **>(noTypes)},
};
// Version 1, with the nine requests above and no events.
const wl_interface virtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};

// In "?on", a nullable seat object comes first and then the new pointer's id; createTypes gives
// their interfaces in the same order.
const wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", const_cast<const wl_interface **>(createTypes)},
    {"destroy", "", const_cast<const wl_interface **>(noTypes)},
};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};

// Opcodes, as positions in pointerRequests and managerRequests; only the ones this file sends are
// named.
enum PointerRequest { MotionAbsolute = 1, Button = 2, Frame = 4, PointerDestroy = 8 };
enum ManagerRequest { Create = 0, ManagerDestroy = 1 };

struct Globals
{
    wl_proxy *manager = nullptr;
    wl_proxy *seat = nullptr;
};

// Registry callback: binds the manager whenever it is announced, but only the first seat
// announced, both at version 1.
void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, managerInterface.name) == 0)
        globals->manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

// Removed globals are ignored.
void globalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

} // namespace

VirtualPointer::VirtualPointer(const QString &socket, const QSize &area)
    : m_area(area)
{
    m_display = wl_display_connect(socket.toLocal8Bit().constData());
    if (!m_display)
        return;
    // The roundtrip below delivers the registry's announcements into globals before the bound
    // proxies are copied out of it.
    Globals globals;
    auto *registry = wl_display_get_registry(m_display);
    m_registry = reinterpret_cast<wl_proxy *>(registry);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(m_display);
    m_manager = globals.manager;
    m_seat = globals.seat;
    if (!m_manager)
        return;
    // Creates the pointer on the seat found, or on none if the seat is null, which the signature
    // allows. The second roundtrip makes sure the compositor has processed the request.
    m_pointer = wl_proxy_marshal_flags(m_manager, Create, &virtualPointerInterface, 1, 0, m_seat, nullptr);
    wl_display_roundtrip(m_display);
}

VirtualPointer::~VirtualPointer()
{
    if (!m_display)
        return;
    // WL_MARSHAL_FLAG_DESTROY sends the protocol's destroy request and frees the proxy in one
    // step. The seat and the registry get no request and are only freed locally.
    if (m_pointer)
        wl_proxy_marshal_flags(m_pointer, PointerDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (m_manager)
        wl_proxy_marshal_flags(m_manager, ManagerDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (m_seat)
        wl_proxy_destroy(m_seat);
    if (m_registry)
        wl_proxy_destroy(m_registry);
    wl_display_roundtrip(m_display);
    wl_display_disconnect(m_display);
}

void VirtualPointer::moveTo(const QPoint &at)
{
    if (!m_pointer)
        return;
    // Absolute motion: x and y are taken within an extent of the area's width and height. With a
    // 1024 by 768 area, the point (512, 384) is the middle of that extent.
    wl_proxy_marshal_flags(m_pointer, MotionAbsolute, nullptr, 1, 0, m_time++, uint32_t(at.x()), uint32_t(at.y()),
                           uint32_t(m_area.width()), uint32_t(m_area.height()));
    frame();
}

void VirtualPointer::press(int button)
{
    this->button(button, true);
}

void VirtualPointer::release(int button)
{
    this->button(button, false);
}

void VirtualPointer::click(const QPoint &at, int button)
{
    // A hand comes to the place: a window mapped under the pointer since its
    // last move takes the first motion as the pointer's entry, and XWayland
    // moves its pointer only on the next.
    moveTo(at + QPoint(1, 1));
    moveTo(at);
    press(button);
    release(button);
}

void VirtualPointer::button(int button, bool pressed)
{
    if (!m_pointer)
        return;
    // State 1 is pressed and 0 is released; the button is a Linux input code such as LeftButton.
    wl_proxy_marshal_flags(m_pointer, Button, nullptr, 1, 0, m_time++, uint32_t(button), uint32_t(pressed ? 1 : 0));
    frame();
}

void VirtualPointer::frame()
{
    // Frame closes the event just sent. The roundtrip blocks until the compositor answers, which
    // is what lets each public call return only once its event is taken.
    wl_proxy_marshal_flags(m_pointer, Frame, nullptr, 1, 0);
    wl_display_roundtrip(m_display);
}
