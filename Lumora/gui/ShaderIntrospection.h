#pragma once

#include <Lumora/gui/ResourceFormat.h>

#include <spdlog/logger.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace spirv_cross {
class Compiler;
}

namespace Lumora {

// Called with every reflected binding and its set number before the binding is stored; it may
// change any field (binding flags, for instance).
using ResourceBindingCallback = std::function<void(ResourceBinding&, uint32_t set)>;

namespace Render {

enum class StandardResourceType : uint32_t {
    None = 0,
    Camera = 1,
    Entity = 2,
    Material = 3,
    Lights = 4,
};

// Appends the descriptor sets and push-constant ranges of one SPIR-V module to `format` and, when
// `inputs` is given, the module's non-built-in stage inputs ordered by location. A module that
// cannot be parsed logs one warning and appends nothing; it never throws.
void introspectShaderModule(const std::vector<uint32_t>& code, ResourceFormat& format,
                            const std::shared_ptr<spdlog::logger>& logger, const ResourceBindingCallback& callback,
                            std::vector<InputVariable>* inputs);

// The three steps of introspectShaderModule on an already parsed module.
void introspectDescriptorSets(const spirv_cross::Compiler& module, ResourceFormat& format,
                              const std::shared_ptr<spdlog::logger>& logger, const ResourceBindingCallback& callback);
void introspectPushConstantRanges(const spirv_cross::Compiler& module, ResourceFormat& format,
                                  const std::shared_ptr<spdlog::logger>& logger);
void introspectInputVariables(const spirv_cross::Compiler& module, std::vector<InputVariable>& inputs,
                              const std::shared_ptr<spdlog::logger>& logger);

// Classifies a uniform block by the suffix of its type name ("MyCamera" is a camera block).
StandardResourceType standardResourceTypeFromName(std::string_view typeName);

} // namespace Render
} // namespace Lumora
