/*
 * Builds the stage create infos for a pipeline, packing specialization constants into byte buffers
 * that the infos point into.
 */
#include <OxGpu/vulkan/VulkanShaderStages.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <cstring>

namespace OxGpu {

SpecializationData makeSpecializationData(const std::vector<SpecializationConstant>& constants)
{
    SpecializationData result;
    for (const SpecializationConstant& constant : constants) {
        const auto offset = static_cast<uint32_t>(result.data.size());
        std::visit(
            [&](auto value) {
                using T = decltype(value);
                // Vulkan reads boolean constants as 32-bit VkBool32, so a one-byte bool is widened
                // first. A bool followed by a 4-byte value gives offsets 0 and 4, 8 bytes in all.
                if constexpr (std::is_same_v<T, bool>) {
                    const uint32_t word = value ? 1u : 0u;
                    result.data.resize(offset + sizeof(word));
                    std::memcpy(result.data.data() + offset, &word, sizeof(word));
                } else {
                    result.data.resize(offset + sizeof(T));
                    std::memcpy(result.data.data() + offset, &value, sizeof(T));
                }
            },
            constant.value);
        // The growth of the buffer gives the entry size, so it matches whichever branch ran.
        result.entries.push_back({constant.constantId, offset, result.data.size() - offset});
    }
    return result;
}

void VulkanShaderStages::append(VkShaderModule module, const ShaderStage& stage)
{
    // The name is copied so that pName stays valid after the caller's stage is gone.
    const std::string& entryPoint = m_entryPoints.emplace_back(stage.entryPoint);
    VkPipelineShaderStageCreateInfo info =
        vulkanStructure<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    info.stage = static_cast<VkShaderStageFlagBits>(stage.stage);
    info.module = module;
    info.pName = entryPoint.c_str();
    if (!stage.specializationConstants.empty()) {
        // The data is moved into the deque before its pointers are taken, so they refer to the
        // stored buffers. Without constants, pSpecializationInfo stays null.
        const SpecializationData& data =
            m_specializations.emplace_back(makeSpecializationData(stage.specializationConstants));
        info.pSpecializationInfo = &m_specializationInfos.emplace_back(
            VkSpecializationInfo{static_cast<uint32_t>(data.entries.size()), data.entries.data(),
                                 data.data.size(), data.data.data()});
    }
    m_infos.push_back(info);
}

} // namespace OxGpu
