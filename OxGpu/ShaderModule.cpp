/*
 * Creates a shader module from code through the manager and deletes it when its owner is destroyed
 * or assigned over.
 */
#include <OxGpu/ShaderModule.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

// `code` holds 32-bit words, not bytes: a 400-byte SPIR-V binary makes 100 elements.
ShaderModule::ShaderModule(VulkanResourceManager* manager, Handle<Device_t> device,
                           const std::vector<uint32_t>& code)
    : m_api(manager), m_device(device), m_handle(manager->createShaderModule(device, code))
{
}

ShaderModule::~ShaderModule()
{
    release();
}

ShaderModule::ShaderModule(ShaderModule&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_handle(std::exchange(other.m_handle, {}))
{
}

ShaderModule& ShaderModule::operator=(ShaderModule&& other) noexcept
{
    if (this != &other) {
        // Deletes the old module first, as its handle is about to be replaced.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

void ShaderModule::release()
{
    // Both the manager and the handle are emptied by a move, so this test also guards against a
    // null manager.
    if (m_handle.isValid())
        m_api->deleteShaderModule(m_handle);
    m_handle = {};
}

} // namespace OxGpu
