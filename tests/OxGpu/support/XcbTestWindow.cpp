/*
 * Opens an X connection with one mapped window, makes Vulkan surfaces for it and resizes it. The
 * constructor leaves m_connection null when no display can be reached, and the destructor,
 * createSurface() and resize() test that pointer first, so an unavailable window turns them into
 * no-ops. A surface refers to this connection and window, so destroy it before this object goes.
 */
#include <tests/OxGpu/support/XcbTestWindow.h>

#include <xcb/xcb.h>

#include <cstdlib>

#include <vulkan/vulkan_xcb.h>

namespace OxGpuTest {

XcbTestWindow::XcbTestWindow(uint32_t width, uint32_t height)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() reports failure through an error object, not a null pointer, and that object
    // still has to be released with xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    m_window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, m_window);
    // Requests are only buffered until a flush, so without this the window might not exist on the
    // server when another client looks for it.
    xcb_flush(connection);
}

XcbTestWindow::~XcbTestWindow()
{
    if (!m_connection)
        return;
    xcb_destroy_window(m_connection, m_window);
    xcb_disconnect(m_connection);
}

const char* XcbTestWindow::surfaceExtension()
{
    return VK_KHR_XCB_SURFACE_EXTENSION_NAME;
}

VkSurfaceKHR XcbTestWindow::createSurface(VkInstance instance) const
{
    if (!m_connection)
        return VK_NULL_HANDLE;
    VkXcbSurfaceCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR;
    info.connection = m_connection;
    info.window = m_window;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (vkCreateXcbSurfaceKHR(instance, &info, nullptr, &surface) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return surface;
}

void XcbTestWindow::resize(uint32_t width, uint32_t height) const
{
    if (!m_connection)
        return;
    const uint32_t size[] = {width, height};
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    // A round trip: the reply comes after the server has handled the request.
    free(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr));
}

} // namespace OxGpuTest
