#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace OxGpu {

// The specialization map of one stage: each constant sits right after the previous one.
struct SpecializationData
{
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<uint8_t> data;
};

SpecializationData makeSpecializationData(const std::vector<SpecializationConstant>& constants);

// Stage create infos together with the storage they point into; it must outlive the pipeline
// creation that reads them.
class VulkanShaderStages
{
public:
    VulkanShaderStages() = default;
    VulkanShaderStages(const VulkanShaderStages&) = delete;
    VulkanShaderStages& operator=(const VulkanShaderStages&) = delete;

    void append(VkShaderModule module, const ShaderStage& stage);
    const std::vector<VkPipelineShaderStageCreateInfo>& infos() const { return m_infos; }

private:
    std::vector<VkPipelineShaderStageCreateInfo> m_infos;
    // Deques keep the addresses the infos point at stable while stages are appended.
    std::deque<std::string> m_entryPoints;
    std::deque<SpecializationData> m_specializations;
    std::deque<VkSpecializationInfo> m_specializationInfos;
};

} // namespace OxGpu
