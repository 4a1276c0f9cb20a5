// A pointer of the test's own on a wlroots compositor (sway), through the
// compositor's virtual pointer protocol: moves to a place on the output and
// presses and releases buttons there, as a user's mouse would.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

struct wl_display;
struct wl_proxy;

class VirtualPointer
{
public:
    // Connects to the compositor of the named Wayland socket; positions are
    // taken in an area of the given size (the output's, in pixels).
    VirtualPointer(const QString &socket, const QSize &area);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    // False when the compositor offers no virtual pointer.
    bool isValid() const { return m_pointer; }

    // Each returns once the compositor has taken the event.
    void moveTo(const QPoint &at);
    void press(int button = LeftButton);
    void release(int button = LeftButton);
    void click(const QPoint &at, int button = LeftButton);

    static constexpr int LeftButton = 0x110;  // BTN_LEFT
    static constexpr int RightButton = 0x111; // BTN_RIGHT

private:
    void button(int button, bool pressed);
    void frame();

    QSize m_area;
    wl_display *m_display = nullptr;
    wl_proxy *m_registry = nullptr;
    wl_proxy *m_manager = nullptr;
    wl_proxy *m_seat = nullptr;
    wl_proxy *m_pointer = nullptr;
    unsigned m_time = 1;
};
